#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace qm {

class RawServer;

// One accepted connection of a RawServer, handed to its handler.
class RawConnection {
 public:
  struct Socket;  // the connection's socket, known to raw_server.cpp only

  RawConnection(RawServer& server, Socket& socket) : server_(server), socket_(socket) {}

  // The next request head, up to and including its blank line; empty when the
  // peer closed the connection first.
  std::string ReadRequestHead();
  // The bytes received next (at least one); empty when the peer closed the connection.
  std::string ReadSome();
  // Writes all bytes; false when the peer is gone.
  bool Send(std::string_view bytes);
  // Waits, unless the server stops first (then false).
  bool Pause(std::chrono::milliseconds duration);
  [[nodiscard]] int RemotePort() const;

 private:
  RawServer& server_;
  Socket& socket_;
  std::string buffered_;
};

// A TCP server on 127.0.0.1 at a free port that hands each accepted connection
// to a handler on a thread of its own, for tests that need a server to
// misbehave: stall, cut a body short, send bytes no library would. The
// connection is closed when the handler returns. Counts accepted connections.
class RawServer {
 public:
  using Handler = std::function<void(RawConnection&)>;

  explicit RawServer(Handler handler);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  [[nodiscard]] int Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  [[nodiscard]] std::string URL(std::string_view path = "") const;
  [[nodiscard]] int AcceptedConnections() const { return accepted_.load(); }

  // Ends pauses, closes every connection and waits for the handlers.
  void Stop();

 private:
  friend class RawConnection;
  struct Listener;
  struct Served {
    std::shared_ptr<RawConnection::Socket> Socket;
    std::thread Thread;
    bool Done = false;
  };
  void acceptLoop();
  void joinFinished();

  Handler handler_;
  std::unique_ptr<Listener> listener_;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable stopped_;
  std::list<Served> served_;
  std::thread acceptor_;
};

}  // namespace qm
