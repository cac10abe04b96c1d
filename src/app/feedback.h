#pragma once

#include <functional>
#include <string>

#include "base/error.h"
#include "model/json.h"

namespace qm {

// The installation's anonymous identifier, kept in "instance_id.txt" in the data folder.
[[nodiscard]] Result<std::string> getOrCreateInstanceID(const std::string& dataDir);

// The request body sent to the feedback service.
[[nodiscard]] Json feedbackBody(const std::string& instanceId, const std::string& timestamp,
                                const std::string& message);

// Local time with whole seconds and the zone offset, e.g. "2026-03-03T09:05:07+09:00".
[[nodiscard]] std::string feedbackTimestamp();

// Sends the user's problem reports to the feedback service.
class FeedbackSender {
 public:
  FeedbackSender(std::string endpoint, std::function<std::string()> resolveDataDir);

  // The envelope of the command: {} on success, {"error": {...}} otherwise.
  [[nodiscard]] Json Submit(const std::string& message) const;

 private:
  std::string endpoint_;
  std::function<std::string()> resolveDataDir_;
};

}  // namespace qm
