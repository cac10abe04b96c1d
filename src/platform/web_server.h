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
    int Port = 0;  // 0: any free port
    std::string Token;
    CommandDispatcher Dispatch;
    EventHub* Events = nullptr;
  };

  explicit WebServer(Config config);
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
  void route();

  Config config_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace qm
