#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "model/check_result.h"

// The rules that turn an HTTP response into a check result's label and type.
namespace qm {

// What the rules need of a response: the URL of the request that got it,
// its status and its first Content-Type value (empty when it had none).
struct ResponseHead {
  std::string FinalURL;
  int64_t StatusCode = 0;
  std::string ContentType;
};

struct StatusVerdict {
  ResultLabel Result;
  std::string ResultDetail;
  bool operator==(const StatusVerdict&) const = default;
};

[[nodiscard]] StatusVerdict classifyStatus(int64_t statusCode);

// By the Content-Type when it parses, otherwise by the final URL's path.
[[nodiscard]] bool isHTMLResponse(const ResponseHead& response);

[[nodiscard]] std::string urlTypeFor(bool html, bool internal);

}  // namespace qm
