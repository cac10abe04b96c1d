#pragma once

#include <memory>
#include <string>
#include <thread>

#include "base/error.h"
#include "platform/bridge_core.h"
#include "platform/event_hub.h"

namespace httplib {
class Server;
}

namespace qm {

// 128 random bits as 32 lower-case hex digits.
[[nodiscard]] Result<std::string> newAccessToken();

// The browser mode's HTTP server on 127.0.0.1: the embedded page at "/" and
// "/assets/...", commands at POST /api/call and the events as server-sent
// events at GET /api/events. The API needs the process's token; every request
// must name the server itself in its Host header.
class WebServer {
 public:
  struct Config {
    int port = 0;  // 0: any free port
    std::string token;
    CommandDispatcher dispatch;
    EventHub* events = nullptr;
  };

  explicit WebServer(Config config);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds the port and starts serving on a thread of its own.
  [[nodiscard]] Status start();
  // Ends the event streams after what they hold, then stops serving.
  void stop();

  [[nodiscard]] int port() const { return port_; }
  // "http://127.0.0.1:<port>/?token=<token>"
  [[nodiscard]] std::string pageUrl() const;

 private:
  void route();

  Config config_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace qm
