#pragma once

#include <string>

#include "base/error.h"
#include "model/json.h"

namespace qm {

inline constexpr const char* kCodeNotFound = "NOT_FOUND";
inline constexpr const char* kCodeConflict = "CONFLICT";
inline constexpr const char* kCodeInternal = "INTERNAL";
// SubmitFeedback in a build without a feedback service: nothing was sent.
inline constexpr const char* kCodeNotConfigured = "NOT_CONFIGURED";

// The error record of every command's envelope.
struct IpcError {
  std::string Code;
  std::string Message;
  bool operator==(const IpcError&) const = default;
};

[[nodiscard]] Json toJson(const IpcError& error);

// {"error": {"code": ..., "message": ...}}
[[nodiscard]] Json errorEnvelope(const std::string& code, const std::string& message);
[[nodiscard]] Json errorEnvelope(const IpcError& error);

// {"data": data}; a `data` that is null or an empty list leaves the key out.
[[nodiscard]] Json dataEnvelope(Json data);

// A profile or result store error as the page sees it: NOT_FOUND and CONFLICT
// when the error is or wraps that sentinel, INTERNAL otherwise; the message is the full text.
[[nodiscard]] IpcError storeErrToIpc(const Error& error);

}  // namespace qm
