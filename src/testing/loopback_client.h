#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One HTTP/1.1 request to a server on 127.0.0.1, for tests.
struct LoopbackRequest {
  LoopbackRequest(std::string method, std::string target, HeaderList headers = {}, std::string body = {})
      : Method(std::move(method)), Target(std::move(target)), Headers(std::move(headers)), Body(std::move(body)) {}

  std::string Method = "GET";
  std::string Target = "/";
  HeaderList Headers;                          // a Host header given here replaces "127.0.0.1:<port>"
  std::string Body;                            // sent with its Content-Length when not empty, or for POST
  std::chrono::milliseconds Deadline{60'000};  // for the whole exchange
};

struct LoopbackResponse {
  int Status = 0;  // 0: no complete answer (refused, cut off or past the deadline)
  HeaderList Headers;
  std::string Body;

  // The first header of that name, whatever its letter case.
  [[nodiscard]] std::optional<std::string> Header(std::string_view name) const;
};

// Sends `request` over a fresh connection and reads the whole answer.
[[nodiscard]] LoopbackResponse sendRequest(int port, const LoopbackRequest& request);

// Sends `request` and hands the answer's body to `onData` as it arrives (chunked
// or not); `onData` returns false to hang up. The answer's Body stays empty.
LoopbackResponse streamRequest(int port, const LoopbackRequest& request,
                               const std::function<bool(std::string_view)>& onData);

// Requests one after another over one kept-alive connection (a new one when the server closed it).
class LoopbackSession {
 public:
  class Exchange;

  explicit LoopbackSession(int port);
  ~LoopbackSession();
  LoopbackSession(const LoopbackSession&) = delete;
  LoopbackSession& operator=(const LoopbackSession&) = delete;

  [[nodiscard]] LoopbackResponse Send(const LoopbackRequest& request);

 private:
  int port_;
  std::unique_ptr<Exchange> exchange_;
};

// A bare TCP connection to 127.0.0.1, for bytes no HTTP client would send.
class LoopbackConnection {
 public:
  explicit LoopbackConnection(int port);
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  [[nodiscard]] bool Connected() const;
  // False when the peer is gone.
  bool Send(std::string_view bytes);
  // Everything received until the peer closes the connection or `limit` passes.
  [[nodiscard]] std::string ReadUntilClosed(std::chrono::milliseconds limit);
  // True when the peer closed the connection within `limit` (bytes it sent first are dropped).
  [[nodiscard]] bool ClosedWithin(std::chrono::milliseconds limit);

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool closed_ = false;
};

}  // namespace qm
