#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/raw_server.h"

namespace qm {

// An HTTP/1.1 server on 127.0.0.1 at a free port, for tests. Register routes
// (a regular expression matching the whole decoded path) first, then Start();
// the destructor stops it. Each connection is served on a thread of its own and
// kept open between requests; a handler may block, add routes or stream its body.
class LoopbackServer {
 public:
  struct Request {
    std::string Method;
    std::string Path;    // percent-decoded, without the query
    std::string Target;  // as sent
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    std::vector<std::string> Matches;  // the route's whole match and its groups
    int RemotePort = 0;

    // The first header of that name, whatever its letter case; empty when absent.
    [[nodiscard]] std::string Header(std::string_view name) const;
    // The first query parameter of that name, decoded; empty when absent.
    [[nodiscard]] std::string Param(std::string_view name) const;
  };

  // Writes the next piece of a streamed body into `piece`, starting at `offset`;
  // false drops the connection there.
  using Provider = std::function<bool(size_t offset, std::string& piece)>;

  struct Response {
    int Status = 200;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;

    void SetHeader(std::string name, std::string value);
    void SetContent(std::string body, std::string contentType);
    // A body of `length` announced bytes, written piece by piece as `provider` makes them.
    void Stream(size_t length, std::string contentType, Provider provider);

   private:
    friend class LoopbackServer;
    std::optional<size_t> streamLength_;
    Provider provider_;
  };

  using Handler = std::function<void(const Request&, Response&)>;

  LoopbackServer() = default;
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // HEAD requests take the GET routes and get their head alone.
  void Get(const std::string& pattern, Handler handler);
  void Post(const std::string& pattern, Handler handler);
  // Sees every request before its route, e.g. to note who asked.
  void OnRequest(std::function<void(const Request&)> observer);

  void Start();
  void Stop();

  [[nodiscard]] int Port() const { return raw_ ? raw_->Port() : 0; }
  // "http://127.0.0.1:<port>" followed by `path`.
  [[nodiscard]] std::string URL(std::string_view path = "") const;

 private:
  struct Route {
    std::string Method;
    std::regex Pattern;
    Handler Handle;
  };
  void serve(RawConnection& connection);
  void answer(Request& request, Response& response);

  std::mutex mutex_;
  std::vector<Route> routes_;
  std::function<void(const Request&)> observer_;
  std::unique_ptr<RawServer> raw_;
};

}  // namespace qm
