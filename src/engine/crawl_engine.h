#pragma once

#include <string>

#include "base/cancel.h"
#include "model/profile.h"
#include "ports/engine_ports.h"

namespace qm {

// The pause before each request of both engines. It does not watch the run:
// a stop asked for during the pause is seen when it ends, before any request.
class SleepRateLimiter : public ports::RateLimiter {
 public:
  void Wait(double seconds) override;
};

// A run in crawl mode: breadth-first from the start URLs over the pages of the
// allowed hosts, one request at a time, to a depth of one or two link levels.
class CrawlEngine {
 public:
  explicit CrawlEngine(const ports::EnginePorts& ports) : ports_(ports) {}

  // Carries out the whole run and returns after its end event was emitted.
  void Run(const CancelToken& run, const Profile& profile, const std::string& runId);

 private:
  class CrawlRun;

  ports::EnginePorts ports_;
};

}  // namespace qm
