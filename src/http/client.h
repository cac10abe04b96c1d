#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/cancel.h"
#include "base/error.h"

// Every request the application sends goes through a Client. The platform's
// HTTP library stays behind it: nothing here names one.
namespace qm::http {

// Which proxy a request goes through.
enum class ProxyUse {
  Direct,  // straight to the site, whatever the system says
  System,  // the system's proxy settings (on Linux the proxy environment variables)
};

// Every field has a default, so that a request names only what it sets.
struct Request {
  std::string URL{};
  // For the whole exchange: connecting, every response head and the body.
  std::chrono::milliseconds Timeout{30'000};
  // False: a 3xx response is the response, and the caller sees its Location.
  // True: followed, to http and https addresses only, at most MaxRedirects
  // times (one more is a failure).
  bool FollowRedirects = false;
  int MaxRedirects = 0;
  std::string UserAgent{};  // empty: no User-Agent header
  bool AcceptGzip = false;  // ask for gzip; the body is handed on decoded
  ProxyUse Proxy = ProxyUse::Direct;
};

// The head of the final response: not a 1xx, not a redirect that was followed.
struct ResponseHead {
  int64_t Status = 0;         // 100 to 999 in a head handed on; a status line that cannot be read is no response
  std::string ContentType{};  // the first value; empty when none
  std::string Location{};     // the first value, as sent; empty when none
  std::string FinalURL{};     // the address this response came from
  bool operator==(const ResponseHead&) const = default;
};

// Takes the body as it arrives; answers false to stop reading, which ends the
// exchange early without making it a failure.
using BodySink = std::function<bool(std::string_view chunk)>;
// Told the final response's head before any of its body; answers where the
// body goes. An empty sink has the body read to its end and dropped, so that
// the connection can serve the next request.
using HeadHandler = std::function<BodySink(const ResponseHead& head)>;

// A sink that wants none of the body: the exchange ends at the head. Body
// bytes that came with it may be read and dropped; the rest is not waited for,
// and a connection left with an unread body is not used again.
[[nodiscard]] BodySink stopReading();
// Whether `sink` is one that stopReading made.
[[nodiscard]] bool wantsNoBody(const BodySink& sink);

enum class Outcome {
  NoResponse,  // no final response: name lookup, connection, TLS, deadline, too many redirects, unusable URL
  BodyFailed,  // the final response came but its body broke off (deadline, dropped connection)
  Cancelled,   // the caller's token stopped the exchange, before or after the head
  Completed,   // the body was read to its end, or the sink stopped reading
};

struct Exchange {
  Outcome Ended = Outcome::NoResponse;
  std::optional<ResponseHead> Head;  // when the final response arrived
  std::string Failure;               // why it did not complete; empty when it did
};

// An HTTP client. Requests one after another reuse its open connections;
// concurrent requests each get connections of their own. Safe for concurrent use.
class Client {
 public:
  Client() = default;
  virtual ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // A GET. `cancel` aborts it at once, also in the middle of the body; when it
  // is cancelled already, nothing is sent.
  virtual Exchange Get(const Request& request, const CancelToken& cancel, const HeadHandler& onHead) = 0;

  // A POST of `body` as `contentType`: the status of the final response (its
  // body is read and dropped), or why none arrived. AcceptGzip is not used.
  virtual Result<int64_t> Post(const Request& request, std::string_view contentType, std::string_view body) = 0;
};

// The platform's client: libcurl on Linux.
[[nodiscard]] std::unique_ptr<Client> makeClient();

}  // namespace qm::http
