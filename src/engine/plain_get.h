#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/cancel.h"
#include "base/error.h"

namespace qm {

// One GET request for robots.txt files and sitemaps: a client of its own per
// request, no header of the product's own, redirects followed (http and https
// only), the whole exchange bounded by `timeout`. Cancelling `cancel` aborts
// the transfer.
struct PlainGetOptions {
  std::chrono::seconds Timeout{30};
  long MaxRedirects = 10;
};

struct PlainGetOutcome {
  long Status = 0;               // of the final response; 0 when none arrived
  std::optional<Error> Failure;  // the transfer failed
  // The failure came after the final response had begun (its status is
  // known), that is while its body was read.
  bool FailedInBody = false;
};

// Receives the final response's body as it arrives, with its status; answers
// false to stop reading (not a failure).
using BodySink = std::function<bool(long status, std::string_view chunk)>;

[[nodiscard]] PlainGetOutcome plainGet(const std::string& url, const PlainGetOptions& options,
                                       const CancelToken& cancel, const BodySink& sink);

}  // namespace qm
