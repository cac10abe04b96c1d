#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/check_result.h"
#include "model/link_ledger.h"
#include "model/profile.h"

namespace qm::ports {

// The files a report generator wrote, also when it then failed.
struct SavedReports {
  std::vector<std::string> Paths;
  std::optional<Error> Err;
};

class ReportGenerator {
 public:
  virtual ~ReportGenerator() = default;
  virtual SavedReports Save(const std::string& runId, const CheckSummary& summary,
                            const std::vector<CheckResult>& results, const LinkLedger& links,
                            const OutputConfig& output) = 0;
};

}  // namespace qm::ports
