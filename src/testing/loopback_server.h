#pragma once

#include <httplib.h>

#include <string>
#include <string_view>
#include <thread>

namespace qm {

// An HTTP server on 127.0.0.1 at a free port, for tests. Register handlers on
// HTTP() first, then Start(); the destructor stops it.
class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& HTTP() { return server_; }
  void Start();
  void Stop();

  [[nodiscard]] int Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  [[nodiscard]] std::string URL(std::string_view path = "") const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace qm
