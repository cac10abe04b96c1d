#pragma once

namespace qm::ports {

class RateLimiter {
 public:
  virtual ~RateLimiter() = default;
  // Pauses for `seconds` (nothing when 0 or less).
  virtual void Wait(double seconds) = 0;
};

}  // namespace qm::ports
