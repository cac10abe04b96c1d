#include "model/check_result.h"

namespace qm {

bool IsInternal(const URLType& type) { return type == kInternalHTML || type == kInternalResource; }
bool IsHTML(const URLType& type) { return type == kInternalHTML || type == kExternalHTML; }

void CheckSummary::RecordResult(const CheckResult& result) {
  ++TotalChecked;
  if (IsHTML(result.URLType)) {
    ++PagesChecked;
  } else {
    ++ResourcesChecked;
  }
  if (!result.IsProblem()) return;
  ++ProblemURLsUnique;
  updateErrorBreakdown(result);
}

void CheckSummary::updateErrorBreakdown(const CheckResult& result) {
  ErrorBreakdown& side = IsInternal(result.URLType) ? ErrorsInternal : ErrorsExternal;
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
