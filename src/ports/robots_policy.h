#pragma once

#include <string>
#include <vector>

#include "base/cancel.h"

namespace qm::ports {

// The robots.txt rules of the hosts a crawl starts on.
class RobotsPolicy {
 public:
  virtual ~RobotsPolicy() = default;
  // Reads the robots.txt of every origin ("scheme://host[:port]"); returns when all are read or failed.
  // A cancelled `run` aborts the request in flight and skips the rest.
  virtual void Fetch(const std::vector<std::string>& origins, const CancelToken& run) = 0;
  [[nodiscard]] virtual bool IsDisallowed(const std::string& url) const = 0;
};

}  // namespace qm::ports
