/*
 * Saves one RunHistory row per call and lists stored rows up to `limit`, reporting failures
 * through Result and Status.
 */
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "model/check_result.h"

namespace qm::ports {

class RunHistoryStore {
 public:
  virtual ~RunHistoryStore() = default;
  [[nodiscard]] virtual Result<std::vector<RunHistory>> List(int limit) const = 0;
  virtual Status Save(const RunHistory& row) = 0;
};

}  // namespace qm::ports
