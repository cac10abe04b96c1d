#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/cancel.h"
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
// history row and emits exactly one end event. A failed write changes none of
// the remaining steps; the event says what failed: "report_error" for the
// reports, "store_error" for the results, their link references and the
// history row (all that failed, in one text).
void handleRunFinished(const std::string& runId, CheckSummary& summary, const std::vector<CheckResult>& results,
                       const LinkLedger& links, ports::ReportGenerator& reportGen, const Profile& profile,
                       ports::RunResultStore& resultStore, ports::RunHistoryStore& historyStore,
                       ports::EventEmitter& eventEmitter);

// The announcement of a request about to be sent: "run_id" and "url".
[[nodiscard]] Json checkingPayload(const std::string& runId, const std::string& url);

// The counters after one more check, the URL just checked and that check
// ("result": target_url, source_url, result, result_detail), so the running
// screen can list the problems as they are found.
[[nodiscard]] Json progressPayload(const std::string& runId, const CheckSummary& summary, const std::string& currentUrl,
                                   const CheckResult& check);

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
  RunState(std::string runId, const qm::Profile& profile, const ports::EnginePorts& ports, const CancelToken& run);

  // How the step for one URL ended.
  enum class Step {
    Recorded,  // the result is kept and the run goes on
    Failed,    // the checker gave no result; nothing was recorded
    RunEnded,  // stopped during the pause or the request, or stopped on a blocked result
  };
  struct Checked {
    Step Ended = Step::Failed;
    ports::PageLinks Links;  // of a recorded page
  };

  // The step both engines take for every URL: the profile's pause, the check,
  // then `place` fills in where the target was found before the result is
  // counted, kept and announced ("run:progress"). A result found through a
  // link gets the text of its first reference as its anchor text. A stop asked for meanwhile
  // discards the result; a blocked result ends the run when the profile says so.
  // `wants` says which links of the page the engine takes.
  Checked CheckAndRecord(const std::string& url, const ports::LinkWants& wants,
                         const std::function<void(CheckResult&)>& place);
  // Counts, keeps and announces a result found without a check of its own.
  void RecordFound(CheckResult result);
  void StopManually();
  // Stores the results, writes the reports and the history row, emits the end event.
  void Finish();

  CheckSummary Summary;
  std::vector<CheckResult> Results;
  // Where each URL is linked from; the engines record a page's links as they take them.
  LinkLedger Links;

 private:
  void record(CheckResult result, const std::string& currentUrl);
  bool stopOnBlocked(const CheckResult& result, const std::string& url);

  std::string runId_;
  const qm::Profile& profile_;
  const ports::EnginePorts& ports_;
  const CancelToken& run_;
};

// The links of a page that a run takes: the first ones up to the per-page
// limit, resource links only when the profile checks resources.
[[nodiscard]] ports::LinkWants pageLinkWants(const Profile& profile, bool onExternalPages);

// How many entries of a page's link list a run takes.
[[nodiscard]] size_t takenLinkCount(const std::vector<std::string>& links, const Profile& profile);

// One link of a page that a run takes: its value as written and its text.
struct TakenLink {
  const std::string& Value;
  const std::string& Text;
};

// The links of `found` that a run takes, page links first, then resource links
// when the profile checks resources; counts the page links in LinksFound.
[[nodiscard]] std::vector<TakenLink> takenLinks(const ports::PageLinks& found, const Profile& profile,
                                                CheckSummary& summary);

}  // namespace qm
