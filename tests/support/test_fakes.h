#pragma once

// Recording stand-ins for the engines' collaborators, for tests.

#include <mutex>
#include <string>
#include <vector>

#include "ports/event_emitter.h"
#include "ports/rate_limiter.h"

namespace qm::testing {

// Every event, in order of emission.
class RecordingEmitter : public ports::EventEmitter {
 public:
  struct Event {
    std::string Name;
    Json Payload;
  };

  void Emit(const std::string& name, const Json& payload) override {
    std::lock_guard lock(mu_);
    events_.push_back({name, payload});
  }

  [[nodiscard]] std::vector<Event> Events() const {
    std::lock_guard lock(mu_);
    return events_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<Event> events_;
};

// Records each pause asked for instead of sleeping.
class RecordingRateLimiter : public ports::RateLimiter {
 public:
  void Wait(double seconds) override { Waits.push_back(seconds); }
  std::vector<double> Waits;
};

}  // namespace qm::testing
