#include "app/wiring.h"

#include <cstdio>

#include "checker/http_checker.h"
#include "engine/crawl_engine.h"
#include "engine/robots_cache.h"
#include "engine/sitemap_engine.h"
#include "normalizer/url_normalizer.h"
#include "report/generator.h"
#include "store/profile_store.h"
#include "store/run_history_store.h"
#include "store/run_result_store.h"

namespace qm {
namespace {

// Collaborators shared by both engines for the life of the process.
struct EngineCollaborators {
  HTTPChecker checker;
  sleepRateLimiter rateLimiter;
  URLNormalizer normalizer;
  RobotsCache robots;
  Generator reports;
};

// Events go nowhere when no window or browser is attached (tests, start-up failures).
class NoEvents : public engine::EventEmitter {
 public:
  void Emit(const std::string&, const Json&) override {}
};

void warn(const char* store, const Error& error) {
  std::printf("[warn] %s の初期化に失敗: %s\n", store, error.message().c_str());
  std::fflush(stdout);
}

void publish(std::atomic<std::shared_ptr<Wiring>>& published, const Wiring& parts) {
  published.store(std::make_shared<Wiring>(parts));
}

}  // namespace

void wireApp(const std::string& dataDir, engine::EventEmitter* emitter,
             std::atomic<std::shared_ptr<Wiring>>& published) {
  Wiring parts;
  auto profiles = NewProfileStore(dataDir);
  if (!profiles) return warn("ProfileStore", profiles.error());
  parts.profileStore = std::move(*profiles);
  publish(published, parts);

  auto history = NewRunHistoryStore(dataDir);
  if (!history) return warn("RunHistoryStore", history.error());
  parts.historyStore = std::move(*history);
  publish(published, parts);

  auto results = NewRunResultStore(dataDir);
  if (!results) return warn("RunResultStore", results.error());
  parts.resultStore = std::move(*results);
  publish(published, parts);

  static NoEvents noEvents;
  engine::EventEmitter& events = emitter != nullptr ? *emitter : noEvents;
  auto shared = std::make_shared<EngineCollaborators>();
  parts.crawlEngine =
      std::make_shared<CrawlEngine>(shared->checker, shared->rateLimiter, shared->normalizer, shared->robots,
                                    shared->reports, *parts.resultStore, *parts.historyStore, events);
  parts.sitemapEngine =
      std::make_shared<SitemapEngine>(shared->checker, shared->rateLimiter, shared->normalizer, shared->reports,
                                      *parts.resultStore, *parts.historyStore, events);
  parts.collaborators = shared;
  publish(published, parts);
}

}  // namespace qm
