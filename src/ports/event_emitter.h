#pragma once

#include <string>
#include <string_view>

#include "model/json.h"

namespace qm::ports {

// The events of a run: one "run:progress" per result, then exactly one of the
// three end events. Before each request (after the pause) a "run:checking"
// names the URL being fetched, for the running screen only.
inline constexpr const char* kEventChecking = "run:checking";
inline constexpr const char* kEventProgress = "run:progress";
inline constexpr const char* kEventComplete = "run:complete";
inline constexpr const char* kEventStopped = "run:stopped";
inline constexpr const char* kEventError = "run:error";

// True for the three events that end a run.
inline bool isRunEndEvent(std::string_view name) {
  return name == kEventComplete || name == kEventStopped || name == kEventError;
}

class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  // Sends one event with a JSON object payload to the user interface.
  virtual void Emit(const std::string& name, const Json& payload) = 0;
};

}  // namespace qm::ports
