#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "model/check_result.h"
#include "model/json.h"

namespace qm::cli {

// What a finished run came to, as the command line reports it.
struct RunOutcome {
  std::string RunID;
  std::string ProfileID;
  std::string ProfileName;
  std::string Mode;
  std::string ExecutionStatus;
  std::string StopReason;
  Json Summary;  // the end event's summary object
  std::vector<std::string> SavedFiles;
  std::optional<std::string> ReportError;
  // What of the run could not be stored. Its results are then not read back:
  // Problems stays empty and the output gives no problem list.
  std::optional<std::string> StoreError;
  std::vector<CheckResult> Problems;  // in checking order
  // With a comparison: the previous run, and for each problem whether that run lacked it.
  std::optional<std::string> PreviousRunID;
  std::vector<bool> IsNew;

  [[nodiscard]] size_t NewCount() const;
};

// A problem is the same problem when its target URL and its result label are the same
// (as the result screen compares runs): one flag per problem of `current`.
[[nodiscard]] std::vector<bool> newProblemFlags(const std::vector<CheckResult>& current,
                                                const std::vector<CheckResult>& previous);

// The summary and the problems for the standard output.
[[nodiscard]] std::string formatRun(const RunOutcome& outcome, OutputFormat format);

}  // namespace qm::cli
