#pragma once

#include <string_view>

#include "http/client.h"

namespace qm::http {

// Finds the final response's head in the raw head lines of an exchange, as an
// HTTP library hands them on: status lines and fields of interim (1xx)
// responses and of followed redirects come first, trailers after.
class HeadReader {
 public:
  // With `followingRedirects`, a 3xx response with a Location is not final.
  explicit HeadReader(bool followingRedirects) : followingRedirects_(followingRedirects) {}

  // One line, with or without its line end. True when it ended the final head.
  bool Add(std::string_view line);

  // Complete once Add has answered true; until then, what came so far.
  [[nodiscard]] const ResponseHead& Head() const { return head_; }
  [[nodiscard]] bool Done() const { return done_; }

 private:
  bool isFinal() const;

  bool followingRedirects_;
  bool done_ = false;
  bool contentTypeSeen_ = false;
  bool locationSeen_ = false;
  ResponseHead head_;
};

}  // namespace qm::http
