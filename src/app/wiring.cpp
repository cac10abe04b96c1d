/*
 * Builds the application's parts at start-up and publishes them to a shared atomic pointer step by
 * step. Each publish stores a fresh copy of the Wiring built so far, so readers see snapshots that
 * only grow: profiles, then history, then results, then the three engines. The engine ports are
 * built from one shared EngineCollaborators and the opened stores. The Wiring holds that object
 * through Collaborators, so it lives as long as any snapshot that holds the engines.
 */
#include "app/wiring.h"

#include <cstdio>

#include "checker/http_checker.h"
#include "engine/crawl_engine.h"
#include "engine/recheck_engine.h"
#include "engine/sitemap_engine.h"
#include "normalizer/url_normalizer.h"
#include "report/generator.h"
#include "site/robots_txt_cache.h"
#include "site/sitemap_reader.h"
#include "store/profile_store.h"
#include "store/run_history_store.h"
#include "store/run_result_store.h"

namespace qm {
namespace {

// Collaborators shared by both engines for the life of the process.
struct EngineCollaborators {
  HTTPChecker Checker;
  SleepRateLimiter RateLimiter;
  CanonicalURLNormalizer Normalizer;
  RobotsTxtCache Robots;
  SitemapReader Sitemaps;
  Generator Reports;
};

// Events go nowhere when no window or browser is attached (tests, start-up failures).
class NoEvents : public ports::EventEmitter {
 public:
  void Emit(const std::string&, const Json&) override {}
};

void warn(const char* store, const Error& error) {
  std::printf("[warn] %s の初期化に失敗: %s\n", store, error.Message().c_str());
  std::fflush(stdout);
}

void publish(std::atomic<std::shared_ptr<Wiring>>& published, const Wiring& parts) {
  // A new shared object is made each time, so a reader holding an earlier snapshot never sees it
  // change.
  published.store(std::make_shared<Wiring>(parts));
}

}  // namespace

void wireApp(const std::string& dataDir, ports::EventEmitter* emitter,
             std::atomic<std::shared_ptr<Wiring>>& published) {
  Wiring parts;
  auto profiles = newProfileStore(dataDir);
  // Returning here keeps the last snapshot published; if the first store fails, the pointer is
  // left as it was.
  if (!profiles) return warn("ProfileStore", profiles.error());
  parts.ProfileStore = std::move(*profiles);
  publish(published, parts);

  auto history = newRunHistoryStore(dataDir);
  if (!history) return warn("RunHistoryStore", history.error());
  parts.HistoryStore = std::move(*history);
  publish(published, parts);

  auto results = newRunResultStore(dataDir);
  if (!results) return warn("RunResultStore", results.error());
  parts.ResultStore = std::move(*results);
  publish(published, parts);

  // A function-local static, so the reference handed to the engines outlives this call.
  static NoEvents noEvents;
  ports::EventEmitter& events = emitter != nullptr ? *emitter : noEvents;
  auto shared = std::make_shared<EngineCollaborators>();
  // The result and history stores are dereferenced here; they are non-null because each earlier
  // step returned on failure.
  ports::EnginePorts enginePorts{.Checker = shared->Checker,
                                 .Pauses = shared->RateLimiter,
                                 .Normalizer = shared->Normalizer,
                                 .Robots = shared->Robots,
                                 .Sitemaps = shared->Sitemaps,
                                 .Reports = shared->Reports,
                                 .Results = *parts.ResultStore,
                                 .History = *parts.HistoryStore,
                                 .Events = events};
  parts.CrawlEngine = std::make_shared<CrawlEngine>(enginePorts);
  parts.SitemapEngine = std::make_shared<SitemapEngine>(enginePorts);
  parts.RecheckEngine = std::make_shared<RecheckEngine>(enginePorts);
  // Held as shared_ptr<void>, which still destroys the collaborators through their own type.
  parts.Collaborators = shared;
  publish(published, parts);
}

}  // namespace qm
