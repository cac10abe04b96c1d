#pragma once

#include <string>
#include <vector>

#include "model/check_result.h"
#include "model/json.h"
#include "model/profile.h"
#include "ports/engine_ports.h"

// The common beginning and end of a run, and the state both engines keep
// while it works.
namespace qm {

inline constexpr const char* kStopReasonManual = "手動停止";

// A fresh summary: identity, mode, start URL and start time set, counters 0.
[[nodiscard]] CheckSummary newCheckSummary(const std::string& runId, const Profile& profile);

// Stamps the end time, stores the results, writes the reports, adds the
// history row and emits exactly one end event. Failures of the writes are
// ignored: they change neither the remaining steps nor the event.
void handleRunFinished(const std::string& runId, CheckSummary& summary, const std::vector<CheckResult>& results,
                       ports::ReportGenerator& reportGen, const Profile& profile, ports::RunResultStore& resultStore,
                       ports::RunHistoryStore& historyStore, ports::EventEmitter& eventEmitter);

[[nodiscard]] Json progressPayload(const std::string& runId, const CheckSummary& summary,
                                   const std::string& currentUrl);

// The end event of a finished summary: its name and payload.
struct RunEvent {
  std::string Name;
  Json Payload;
};
[[nodiscard]] RunEvent finalEvent(const std::string& runId, const CheckSummary& summary,
                                  const std::vector<std::string>& savedFiles);

// What one run of either engine accumulates: the summary, the results in
// checking order, and the announcement of each result.
class RunState {
 public:
  RunState(std::string runId, const qm::Profile& profile, ports::EventEmitter& eventEmitter);

  // Counts the result, keeps it (without its in-memory link lists) and emits
  // "run:progress" for `currentUrl`.
  void Record(CheckResult result, const std::string& currentUrl);
  // Ends the run as "stopped_blocked" when `result` is blocked and the
  // profile says to stop on it; true when it did.
  bool StopOnBlocked(const CheckResult& result, const std::string& url);
  void StopManually();
  void Finish(const ports::EnginePorts& ports);

  [[nodiscard]] const std::string& RunID() const { return runId_; }
  [[nodiscard]] const qm::Profile& Profile() const { return profile_; }
  CheckSummary Summary;
  std::vector<CheckResult> Results;

 private:
  std::string runId_;
  const qm::Profile& profile_;
  ports::EventEmitter& eventEmitter_;
};

// How many entries of a page's link list a run takes.
[[nodiscard]] size_t takenLinkCount(const std::vector<std::string>& links, const Profile& profile);

}  // namespace qm
