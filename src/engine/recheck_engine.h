#pragma once

#include <string>
#include <vector>

#include "base/cancel.h"
#include "model/check_result.h"
#include "model/link_ledger.h"
#include "model/profile.h"
#include "ports/engine_ports.h"

namespace qm {

// What a re-check starts from: the problems of an earlier run, one result per
// URL, and the references that run recorded to them.
struct RecheckPlan {
  std::vector<CheckResult> Problems;
  LinkLedger References;
};

// The problem results of a run, the first of each URL, in their order.
[[nodiscard]] std::vector<CheckResult> distinctProblems(const std::vector<CheckResult>& results);

// A run that checks again only the problem URLs of an earlier run, with the
// profile's pause, timeout and robots.txt rules, as a run of its own (kind
// "recheck"): each URL keeps where it was found and its references, so the
// result screen and the comparison with the earlier run read it as any run.
class RecheckEngine {
 public:
  explicit RecheckEngine(const ports::EnginePorts& ports) : ports_(ports) {}

  // Carries out the whole run and returns after its end event was emitted.
  void Run(const CancelToken& run, const Profile& profile, const std::string& runId, RecheckPlan plan);

 private:
  ports::EnginePorts ports_;
};

}  // namespace qm
