#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/timestamp.h"
#include "model/profile.h"
#include "model/text_list.h"

namespace qm {

// The values of CheckResult::URLType: "internal_html", "external_html",
// "internal_resource", "external_resource", or empty when no response arrived.
inline constexpr const char* kInternalHTML = "internal_html";
inline constexpr const char* kExternalHTML = "external_html";
inline constexpr const char* kInternalResource = "internal_resource";
inline constexpr const char* kExternalResource = "external_resource";

[[nodiscard]] bool isInternal(std::string_view urlType);
[[nodiscard]] bool isHTML(std::string_view urlType);

// "ok", "404", "5xx", "timeout" or "blocked".
using ResultLabel = std::string;
inline constexpr const char* kLabelOK = "ok";
inline constexpr const char* kLabel404 = "404";
inline constexpr const char* kLabel5xx = "5xx";
inline constexpr const char* kLabelTimeout = "timeout";
inline constexpr const char* kLabelBlocked = "blocked";

// The values of CheckSummary::ExecutionStatus, the final state of a run; empty while it works.
inline constexpr const char* kStatusCompleted = "completed";
inline constexpr const char* kStatusLimitReached = "limit_reached";
inline constexpr const char* kStatusStoppedManual = "stopped_manual";
inline constexpr const char* kStatusStoppedBlocked = "stopped_blocked";
inline constexpr const char* kStatusError = "error";

// The value of RunKind for a run that checked again only the problem URLs of
// an earlier run; empty for a run of the profile's own mode.
inline constexpr const char* kRunKindRecheck = "recheck";

struct CheckResult {
  std::string SourceURL;
  std::string TargetURL;
  std::string FinalURL;
  std::string URLType;
  int64_t StatusCode = 0;
  ResultLabel Result;
  std::string ResultDetail;
  int64_t Depth = 0;
  bool IsCrawlTarget = false;
  std::string AnchorText;

  [[nodiscard]] bool IsProblem() const { return Result != kLabelOK; }
  [[nodiscard]] bool IsBlocked() const { return Result == kLabelBlocked; }
  bool operator==(const CheckResult&) const = default;
};

struct ErrorBreakdown {
  int64_t NotFound = 0;
  int64_t ServerError = 0;
  int64_t Timeout = 0;
  int64_t Blocked = 0;
  bool operator==(const ErrorBreakdown&) const = default;
};

struct CheckSummary {
  std::string RunID;
  std::string ProfileName;
  RunMode Mode;
  std::string StartURL;
  Timestamp StartedAt;
  Timestamp FinishedAt;
  std::string ExecutionStatus;
  std::string StopReason;
  int64_t TotalChecked = 0;
  int64_t PagesChecked = 0;
  int64_t ResourcesChecked = 0;
  int64_t ProblemURLsUnique = 0;
  int64_t LinksFound = 0;
  int64_t LinksFoundUnique = 0;
  ErrorBreakdown ErrorsInternal;
  ErrorBreakdown ErrorsExternal;
  std::string BlockedURL;  // left out of JSON when empty
  std::string RunKind;     // left out of JSON when empty

  // Counts one result; call once for every result a run keeps.
  void RecordResult(const CheckResult& result);
  bool operator==(const CheckSummary&) const = default;

 private:
  void updateErrorBreakdown(const CheckResult& result);
};

struct RunHistory {
  std::string RunID;
  std::string ProfileName;
  Timestamp StartedAt;
  std::string ExecutionStatus;
  int64_t ProblemURLsUnique = 0;
  int64_t PagesChecked = 0;
  TextList SavedFiles;     // left out of JSON when empty
  std::string StopReason;  // why the run stopped, or its error message; left out of JSON when empty
  std::string RunKind;     // left out of JSON when empty
  bool operator==(const RunHistory&) const = default;
};

}  // namespace qm
