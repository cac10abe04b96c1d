#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "http/client.h"

namespace qm::http {

// What a POST sends.
struct Upload {
  std::string_view ContentType;
  std::string_view Body;
};

// Ends `exchange` (a head may have come already) with `ended` and the reason; a copy for returning.
[[nodiscard]] inline Exchange failed(Exchange& exchange, Outcome ended, std::string why) {
  exchange.Ended = ended;
  exchange.Failure = std::move(why);
  return exchange;
}

// A Client on a platform's HTTP library, which runs a GET and a POST as one
// kind of exchange: the library's file implements perform alone.

class ExchangeClient : public Client {
 public:
  Exchange Get(const Request& request, const CancelToken& cancel, const HeadHandler& onHead) final;
  Result<int64_t> Post(const Request& request, std::string_view contentType, std::string_view body) final;

 protected:
  // A GET whose token was not cancelled yet, or a POST of `upload` (never cancelled, its body dropped).
  virtual Exchange perform(const Request& request, const Upload* upload, const CancelToken& cancel,
                           const HeadHandler& onHead) = 0;
};

}  // namespace qm::http
