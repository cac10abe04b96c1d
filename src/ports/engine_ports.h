#pragma once

#include "ports/event_emitter.h"
#include "ports/link_checker.h"
#include "ports/rate_limiter.h"
#include "ports/report_generator.h"
#include "ports/robots_policy.h"
#include "ports/run_history_store.h"
#include "ports/run_result_store.h"
#include "ports/sitemap_source.h"
#include "ports/url_normalizer.h"

namespace qm::ports {

// Everything the engines reach outside themselves through. The application
// makes these once at start-up and hands the same ones to both engines.
struct EnginePorts {
  LinkChecker& Checker;
  RateLimiter& Pauses;
  const URLNormalizer& Normalizer;
  RobotsPolicy& Robots;     // crawl mode only
  SitemapSource& Sitemaps;  // sitemap mode only
  ReportGenerator& Reports;
  RunResultStore& Results;
  RunHistoryStore& History;
  EventEmitter& Events;
};

}  // namespace qm::ports
