#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/cancel.h"
#include "checker/response_rules.h"

namespace qm {

// Where the body of a response goes, chunk by chunk; empty: read and discarded.
using BodyConsumer = std::function<void(std::string_view chunk)>;
// Told the head of the final (non-1xx) response as soon as it is in.
using HeadHandler = std::function<BodyConsumer(const ResponseHead& head)>;

// One GET request and what became of it.
struct Exchange {
  bool HeadReceived = false;  // a response arrived; the body may still have been cut short
  ResponseHead Head;          // FinalURL is the URL requested
  std::string Location;       // first Location value, empty when none
  bool Cancelled = false;     // the caller's token stopped the transfer
  std::string Failure;        // why the transfer ended early; empty when it completed
};

// A libcurl client shared by every check: GET only, no redirect following, no
// proxy, User-Agent "Quillmarsh/1.0", gzip accepted and decoded. Each caller
// borrows one transfer slot (an easy handle with its own connection cache) from
// a pool, so concurrent callers never share a connection, while callers one
// after another reuse the same slot and its open connections.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one GET and reads the response to its end, within `timeout`
  // (connecting, head and body). Cancelling `cancel` aborts the transfer at once.
  Exchange Get(const CancelToken& cancel, const std::string& url, std::chrono::milliseconds timeout,
               const HeadHandler& onHead);

 private:
  class SlotPool;
  std::unique_ptr<SlotPool> pool_;
};

}  // namespace qm
