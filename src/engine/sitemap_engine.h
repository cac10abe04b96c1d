#pragma once

#include <string>

#include "base/cancel.h"
#include "engine/collaborators.h"
#include "model/profile.h"

namespace qm {

// A run in sitemap mode: every page the sitemap lists is checked, and right
// after each HTML page the links found on it (checked, never followed).
class SitemapEngine {
 public:
  SitemapEngine(engine::LinkChecker& linkChecker, engine::RateLimiter& rateLimiter,
                const engine::URLNormalizer& urlNormalizer, engine::ReportGenerator& reportGen,
                engine::RunResultStore& resultStore, engine::RunHistoryStore& historyStore,
                engine::EventEmitter& eventEmitter);

  // Carries out the whole run and returns after its end event was emitted.
  void Run(const CancelToken& run, const Profile& profile, const std::string& runId);

 private:
  class SitemapRun;

  engine::LinkChecker& linkChecker_;
  engine::RateLimiter& rateLimiter_;
  const engine::URLNormalizer& urlNormalizer_;
  engine::ReportGenerator& reportGen_;
  engine::RunResultStore& resultStore_;
  engine::RunHistoryStore& historyStore_;
  engine::EventEmitter& eventEmitter_;
};

}  // namespace qm
