/*
 * Classifies a result's URL type and folds each result into a run summary's counters, including
 * per-side error tallies for problem results.
 */
#include "model/check_result.h"

namespace qm {

bool isInternal(std::string_view urlType) { return urlType == kInternalHTML || urlType == kInternalResource; }
bool isHTML(std::string_view urlType) { return urlType == kInternalHTML || urlType == kExternalHTML; }

void CheckSummary::RecordResult(const CheckResult& result) {
  ++TotalChecked;
  // Anything not HTML counts as a resource, including an empty type when no response arrived.
  if (isHTML(result.URLType)) {
    ++PagesChecked;
  } else {
    ++ResourcesChecked;
  }
  if (!result.IsProblem()) return;
  ++ProblemURLsUnique;
  updateErrorBreakdown(result);
}

void CheckSummary::updateErrorBreakdown(const CheckResult& result) {
  // External and empty types fall to ErrorsExternal. A problem label outside the four below raises
  // ProblemURLsUnique but no breakdown count.
  ErrorBreakdown& side = isInternal(result.URLType) ? ErrorsInternal : ErrorsExternal;
  if (result.Result == kLabel404) {
    ++side.NotFound;
  } else if (result.Result == kLabel5xx) {
    ++side.ServerError;
  } else if (result.Result == kLabelTimeout) {
    ++side.Timeout;
  } else if (result.Result == kLabelBlocked) {
    ++side.Blocked;
  }
}

}  // namespace qm
