#pragma once

// What the client's test files share: a GET that collects what it brought back,
// request shorthands and a fixture with a test site.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "http/client.h"
#include "testing/loopback_server.h"
#include "testing/raw_server.h"
#include "testing/test_site.h"

namespace qm::http {

// What one GET brought back.
struct Fetched {
  http::Exchange Exchange;
  std::vector<ResponseHead> Heads;  // every head the handler was told
  std::string Body;
};

// Reads the whole body; `keepReading` false stops at the first chunk.
inline Fetched get(Client& client, const Request& request, const CancelToken& cancel = {}, bool keepReading = true) {
  Fetched fetched;
  fetched.Exchange = client.Get(request, cancel, [&fetched, keepReading](const ResponseHead& head) -> BodySink {
    fetched.Heads.push_back(head);
    return [&fetched, keepReading](std::string_view chunk) {
      fetched.Body.append(chunk);
      return keepReading;
    };
  });
  return fetched;
}

inline Request following(std::string url, int maxRedirects = 10) {
  return Request{.URL = std::move(url),
                 .Timeout = std::chrono::seconds(10),
                 .FollowRedirects = true,
                 .MaxRedirects = maxRedirects};
}

inline Request manual(std::string url) { return Request{.URL = std::move(url), .Timeout = std::chrono::seconds(10)}; }

// The value of a field in a raw request head; "<none>" when it is absent.
inline std::string headerValue(std::string_view head, std::string_view name) {
  std::string key = "\r\n" + std::string(name) + ": ";
  size_t at = head.find(key);
  if (at == std::string_view::npos) return "<none>";
  at += key.size();
  return std::string(head.substr(at, head.find("\r\n", at) - at));
}

inline std::string rawResponse(std::string_view statusLine, std::string_view headers, std::string_view body) {
  return std::string(statusLine) + "\r\n" + std::string(headers) + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

// A URL on 127.0.0.1 where nothing listens.
inline std::string refusedURL() {
  RawServer gone([](RawConnection&) {});
  return gone.URL("/x");
}

// A server that answers "ok" at "/" and notes the client port of every request.
class PortNotingServer {
 public:
  PortNotingServer() {
    server_.Get("/", [this](const LoopbackServer::Request& request, LoopbackServer::Response& response) {
      {
        std::lock_guard lock(mutex_);
        ports_.insert(request.RemotePort);
      }
      response.SetContent("ok", "text/plain");
    });
    server_.Start();
  }
  [[nodiscard]] std::string URL() const { return server_.URL("/"); }
  // How many connections the requests came over.
  [[nodiscard]] size_t Connections() {
    std::lock_guard lock(mutex_);
    return ports_.size();
  }

 private:
  std::mutex mutex_;
  std::set<int> ports_;
  LoopbackServer server_;  // last: stopped before what its handler uses goes
};

// The client goes first, so that no server waits for its idle connections to time out.
class ClientTest : public ::testing::Test {
 protected:
  TestSite site_;
  std::unique_ptr<Client> client_ = makeClient();
};

}  // namespace qm::http
