#pragma once

// A crawl engine over the application's real checker, normaliser, robots.txt
// cache, sitemap reader, report generator and stores (in a temporary data
// folder), with an emitter that keeps the run's end; shared by the crawl benchmarks.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/path_text.h"
#include "checker/http_checker.h"
#include "engine/crawl_engine.h"
#include "normalizer/url_normalizer.h"
#include "ports/event_emitter.h"
#include "report/generator.h"
#include "site/robots_txt_cache.h"
#include "site/sitemap_reader.h"
#include "store/run_history_store.h"
#include "store/run_result_store.h"
#include "testing/temp_dir.h"

namespace qm::bench {

// Keeps the end event's status and summary; progress events are only counted.
class EndWatcher : public ports::EventEmitter {
 public:
  void Emit(const std::string& name, const Json& payload) override {
    if (name == "run:progress") {
      ++ProgressEvents;
    } else if (ports::isRunEndEvent(name)) {
      Status = payload.value("execution_status", "");
      Summary = payload.value("summary", Json::object());
    }
  }
  long ProgressEvents = 0;
  std::string Status;
  Json Summary;
};

// A benchmark cannot go on without its stores: one that does not open ends the program.
template <class Store>
Store& opened(const Result<std::unique_ptr<Store>>& store) {
  if (!store) {
    std::fprintf(stderr, "benchmark: a store did not open: %s\n", store.error().Message().c_str());
    std::exit(1);
  }
  return **store;
}

class RealCrawl {
 public:
  RealCrawl() : results_(newRunResultStore(DataDir())), history_(newRunHistoryStore(DataDir())) {}
  [[nodiscard]] std::string DataDir() const { return utf8FromPath(dataDir_.Path()); }
  [[nodiscard]] JsonRunResultStore& Results() { return **results_; }
  CrawlEngine& Engine() { return engine_; }
  EndWatcher Events;

 private:
  TempDir dataDir_;
  Result<std::unique_ptr<JsonRunResultStore>> results_;
  Result<std::unique_ptr<JsonRunHistoryStore>> history_;
  HTTPChecker checker_;
  SleepRateLimiter rateLimiter_;
  CanonicalURLNormalizer normalizer_;
  RobotsTxtCache robots_;
  SitemapReader sitemaps_;
  Generator reports_;
  CrawlEngine engine_{{.Checker = checker_,
                       .Pauses = rateLimiter_,
                       .Normalizer = normalizer_,
                       .Robots = robots_,
                       .Sitemaps = sitemaps_,
                       .Reports = reports_,
                       .Results = opened(results_),
                       .History = opened(history_),
                       .Events = Events}};
};

}  // namespace qm::bench
