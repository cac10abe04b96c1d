#pragma once

#include <string>

#include "base/cancel.h"
#include "base/error.h"
#include "model/check_result.h"
#include "model/profile.h"

namespace qm::ports {

class LinkChecker {
 public:
  virtual ~LinkChecker() = default;
  // Checks one URL. Request failures come back as "timeout" results, not errors.
  virtual Result<CheckResult> Get(const CancelToken& run, const std::string& url, const Profile& profile) = 0;
};

}  // namespace qm::ports
