#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ports/run_result_store.h"

namespace qm {

// The full result list of each finished run, one compact JSON array per run
// in "<dataDir>/results/<run_id>.json". No lock and no cache.
class JsonRunResultStore : public ports::RunResultStore {
 public:
  explicit JsonRunResultStore(std::string dir) : dir_(std::move(dir)) {}

  // One page from `offset` (at most `limit` results) and the number of all
  // results. kErrNotFound when the run has no file; read and decode errors come
  // back unchanged. Negative values count as 0.
  [[nodiscard]] Result<ports::ResultPage> Get(const std::string& runId, int64_t offset, int64_t limit) const override;
  Status Save(const std::string& runId, const std::vector<CheckResult>& results) override;

  [[nodiscard]] const std::string& Dir() const { return dir_; }
  [[nodiscard]] std::string FilePath(const std::string& runId) const;

 private:
  std::string dir_;
};

// Opens the store in "<dataDir>/results", creating the folder when needed.
[[nodiscard]] Result<std::unique_ptr<JsonRunResultStore>> newRunResultStore(const std::string& dataDir);

}  // namespace qm
