#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/check_result.h"
#include "model/link_ledger.h"

namespace qm::ports {

// One page of a run's stored results and the number of all of them.
struct ResultPage {
  std::vector<CheckResult> Results;
  int64_t Total = 0;
};

class RunResultStore {
 public:
  virtual ~RunResultStore() = default;
  [[nodiscard]] virtual Result<ResultPage> Get(const std::string& runId, int64_t offset, int64_t limit) const = 0;
  virtual Status Save(const std::string& runId, const std::vector<CheckResult>& results) = 0;
  // What the run learnt of its results' URLs besides (references, redirects),
  // kept apart from the results so that their file keeps its form.
  virtual Status SaveLinks(const std::string& runId, const std::vector<CheckResult>& results,
                           const LinkLedger& ledger) = 0;
};

}  // namespace qm::ports
