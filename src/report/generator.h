#pragma once

#include <string>
#include <vector>

#include "model/check_result.h"
#include "model/profile.h"
#include "ports/report_generator.h"

namespace qm {

// Writes a run's CSV reports into the profile's output folder: the problem
// report ("<name>_<YYYYMMDD>.csv", one row per distinct problem URL, with the
// number of links to it) and the
// detail report ("<name>_<YYYYMMDD>_detail.csv", one row per result). Taken
// names get "(1)", "(2)" ... so no earlier report is ever replaced. No state.
class Generator : public ports::ReportGenerator {
 public:
  // The paths written, problem report first; with an error, the paths written before it.
  ports::SavedReports Save(const std::string& runId, const CheckSummary& summary,
                           const std::vector<CheckResult>& results, const LinkLedger& links,
                           const OutputConfig& output) override;
};

}  // namespace qm
