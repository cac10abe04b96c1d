/*
 * Implements RawServer with blocking Boost.Asio sockets. The constructor binds a system-chosen
 * loopback port and starts an accept thread. Each accepted socket gets a Served entry and its own
 * thread, which runs the handler, then closes the socket and marks the entry done under mutex_.
 * Finished threads are joined at the next accept. Stop sets stopping_, wakes blocked sockets and
 * pauses, connects to itself to end the blocking accept, then joins every thread.
 */
#include "testing/raw_server.h"

#include <utility>
// Boost.Asio after <utility>: GCC 12 with Boost 1.74 needs it so.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cstdlib>

#include "testing/blocked_socket.h"

namespace qm {

namespace net = boost::asio;
using Tcp = net::ip::tcp;

struct RawConnection::Socket {
  explicit Socket(net::io_context& context) : Stream(context) {}
  Tcp::socket Stream;
};

struct RawServer::Listener {
  net::io_context Context;
  Tcp::acceptor Acceptor{Context};
};

std::string RawConnection::ReadRequestHead() {
  while (true) {
    size_t end = buffered_.find("\r\n\r\n");
    if (end != std::string::npos) {
      // end + 4 takes the blank line with the head; bytes after it stay buffered for the body or a
      // pipelined request.
      std::string head = buffered_.substr(0, end + 4);
      buffered_.erase(0, end + 4);
      return head;
    }
    std::string more = ReadSome();
    if (more.empty()) return {};
    buffered_ += more;
  }
}

std::string RawConnection::ReadSome() {
  // Bytes left over by ReadRequestHead are handed out before the socket is read again.
  if (!buffered_.empty()) return std::exchange(buffered_, {});
  char piece[4096];
  boost::system::error_code error;
  size_t got = socket_.Stream.read_some(net::buffer(piece), error);
  // Any error, end of stream included, gives an empty string, which callers take as a closed
  // connection.
  return error ? std::string() : std::string(piece, got);
}

bool RawConnection::Send(std::string_view bytes) {
  boost::system::error_code error;
  net::write(socket_.Stream, net::buffer(bytes.data(), bytes.size()), error);
  return !error;
}

bool RawConnection::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(server_.mutex_);
  // wait_for yields the predicate's value: false after the full duration, true once Stop set
  // stopping_, so Pause returns true only when it waited the whole time.
  return !server_.stopped_.wait_for(lock, duration, [this] { return server_.stopping_.load(); });
}

int RawConnection::RemotePort() const {
  boost::system::error_code error;
  auto peer = socket_.Stream.remote_endpoint(error);
  // 0 when the socket is no longer connected.
  return error ? 0 : peer.port();
}

RawServer::RawServer(Handler handler) : handler_(std::move(handler)), listener_(std::make_unique<Listener>()) {
  auto& acceptor = listener_->Acceptor;
  boost::system::error_code error;
  acceptor.open(Tcp::v4(), error);
  // Port 0 lets the system pick a free port, read back through local_endpoint.
  if (!error) acceptor.bind(Tcp::endpoint(net::ip::address_v4::loopback(), 0), error);
  if (!error) acceptor.listen(64, error);
  if (error) std::abort();
  port_ = acceptor.local_endpoint().port();
  acceptor_ = std::thread([this] { acceptLoop(); });
}

RawServer::~RawServer() { Stop(); }

std::string RawServer::URL(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void RawServer::acceptLoop() {
  while (true) {
    auto socket = std::make_shared<RawConnection::Socket>(listener_->Context);
    boost::system::error_code error;
    listener_->Acceptor.accept(socket->Stream, error);
    std::lock_guard lock(mutex_);
    // Checked under the lock after accept returns, so the self-connection made by Stop is dropped
    // and no handler starts once stopping has begun.
    if (stopping_) return;
    if (error) continue;
    joinFinished();
    ++accepted_;
    // served_ is a std::list, so the reference the thread keeps to its entry stays valid while
    // other entries are erased; its own entry is erased only after Done and a join.
    Served& served = served_.emplace_back();
    served.Socket = socket;
    served.Thread = std::thread([this, &served] {
      RawConnection connection(*this, *served.Socket);
      handler_(connection);
      std::lock_guard handlerLock(mutex_);
      boost::system::error_code ignored;
      // Closing and setting Done under the same lock as Stop keeps Stop from waking a socket that
      // is already closed.
      served.Socket->Stream.close(ignored);
      served.Done = true;
    });
  }
}

// Threads whose handler returned; they take the lock no more, so joining under it is safe.
void RawServer::joinFinished() {
  for (auto it = served_.begin(); it != served_.end();) {
    if (!it->Done) {
      ++it;
      continue;
    }
    it->Thread.join();
    it = served_.erase(it);
  }
}

void RawServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    // exchange makes a second Stop, such as the destructor's after an explicit one, return at
    // once.
    if (stopping_.exchange(true)) return;
    // Wakes blocked reads and writes; the handlers then close their sockets.
    for (Served& served : served_) {
      if (!served.Done) wakeBlockedSocket(static_cast<std::uintptr_t>(served.Socket->Stream.native_handle()));
    }
  }
  stopped_.notify_all();
  // A connection of its own wakes the blocking accept, which then sees the stop.
  {
    Tcp::socket wake(listener_->Context);
    boost::system::error_code ignored;
    wake.connect(Tcp::endpoint(net::ip::address_v4::loopback(), static_cast<unsigned short>(port_)), ignored);
    // The accept thread is joined before the acceptor is closed, so accept is never pending on a
    // closed acceptor.
    acceptor_.join();
  }
  boost::system::error_code ignored;
  listener_->Acceptor.close(ignored);
  // Joined without the lock, because each handler thread takes mutex_ before it ends.
  for (Served& served : served_) served.Thread.join();
  served_.clear();
}

}  // namespace qm
