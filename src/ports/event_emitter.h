#pragma once

#include <string>

#include "model/json.h"

namespace qm::ports {

// The events of a run: one "run:progress" per result, then exactly one of the other three.
inline constexpr const char* kEventProgress = "run:progress";
inline constexpr const char* kEventComplete = "run:complete";
inline constexpr const char* kEventStopped = "run:stopped";
inline constexpr const char* kEventError = "run:error";

class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  // Sends one event with a JSON object payload to the user interface.
  virtual void Emit(const std::string& name, const Json& payload) = 0;
};

}  // namespace qm::ports
