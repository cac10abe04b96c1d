#pragma once

#include <httplib.h>

#include <string>
#include <string_view>
#include <thread>

namespace qm {

// An HTTP server on 127.0.0.1 at a free port, for tests. Register handlers on
// http() first, then start(); the destructor stops it.
class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& http() { return server_; }
  void start();
  void stop();

  [[nodiscard]] int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  [[nodiscard]] std::string url(std::string_view path = "") const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace qm
