#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "base/error.h"
#include "platform/bridge_core.h"
#include "platform/event_hub.h"

namespace qm {

class WebServerCore;

// 128 random bits as 32 lower-case hex digits.
[[nodiscard]] std::string newAccessToken();

// What a browser-mode client may send or keep open, and the threads for commands.
struct WebServerLimits {
  std::chrono::milliseconds HeadDeadline = std::chrono::seconds(10);  // for a whole request head
  std::chrono::milliseconds BodyDeadline = std::chrono::seconds(30);
  std::chrono::milliseconds WriteDeadline = std::chrono::seconds(30);  // for each answer or stream write
  size_t HeadLimit = 16 * 1024;
  size_t BodyLimit = 4 * 1024 * 1024;
  size_t ConnectionLimit = 256;
  size_t CommandWorkers = 8;
};

// The browser mode's HTTP server on 127.0.0.1: the embedded page at "/" and
// "/assets/...", commands at POST /api/call and the events as server-sent
// events at GET /api/events. The API needs the process's token; every request
// must name the server itself in its Host header.
//
// One thread does all network input and output; commands run on a few worker
// threads of their own, so neither open event streams nor slow clients can
// hold up a command. A request head must arrive within a deadline and a size
// limit, and is judged (Host, token, size) before any body is read.
class WebServer {
 public:
  struct Config {
    int Port = 0;  // 0: any free port
    std::string Token;
    CommandDispatcher Dispatch;
    EventHub* Events = nullptr;
  };
  explicit WebServer(Config config, WebServerLimits limits = {});
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds the port and starts serving on a thread of its own.
  [[nodiscard]] Status Start();
  // Ends the event streams after what they hold, then stops serving.
  void Stop();

  [[nodiscard]] int Port() const { return port_; }
  // "http://127.0.0.1:<port>/?token=<token>"
  [[nodiscard]] std::string PageURL() const;

 private:
  Config config_;
  WebServerLimits limits_;
  std::unique_ptr<WebServerCore> core_;
  int port_ = 0;
};

}  // namespace qm
