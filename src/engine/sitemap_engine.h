#pragma once

#include <string>

#include "base/cancel.h"
#include "model/profile.h"
#include "ports/engine_ports.h"

namespace qm {

// A run in sitemap mode: every page the sitemap lists is checked, and right
// after each HTML page the links found on it (checked, never followed).
class SitemapEngine {
 public:
  explicit SitemapEngine(const ports::EnginePorts& ports) : ports_(ports) {}

  // Carries out the whole run and returns after its end event was emitted.
  void Run(const CancelToken& run, const Profile& profile, const std::string& runId);

 private:
  class SitemapRun;

  ports::EnginePorts ports_;
};

}  // namespace qm
