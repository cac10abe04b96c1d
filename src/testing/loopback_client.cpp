/*
 * Implements the test HTTP client on Boost.Beast, each connection with a private io_context: every
 * asynchronous step is started, then the context runs until that step is done, so each call acts
 * as a blocking one under a deadline. sendRequest and streamRequest use a fresh Exchange, while
 * LoopbackSession keeps one across requests and replaces it after a failed answer. exchange()
 * connects, writes, reads the header and then the body, in that order. LoopbackConnection drives a
 * plain socket instead, with a timer cancelling its reads.
 */
#include "testing/loopback_client.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <limits>

namespace qm {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Tcp = net::ip::tcp;

}  // namespace

// One connection whose steps all end by a common deadline.
class LoopbackSession::Exchange {
 public:
  beast::tcp_stream& Stream() { return stream_; }
  beast::flat_buffer& Buffer() { return buffer_; }
  // Set after a successful connect and then taken from the answer's keep-alive, so the next
  // exchange connects again only when needed.
  bool Connected = false;

  // Runs one asynchronous step to its end and answers its error.
  template <class Step>
  beast::error_code Run(Step step) {
    beast::error_code result;
    // The handler only records the error; byte counts and other arguments are ignored.
    step([&result](beast::error_code ec, auto&&...) { result = ec; });
    // A run() that ran out of work leaves the context stopped, so restart() is needed before each
    // step.
    context_.restart();
    context_.run();
    return result;
  }

 private:
  net::io_context context_;
  // Declared after context_, so it is built after the context it is bound to and destroyed before
  // it.
  beast::tcp_stream stream_{context_};
  beast::flat_buffer buffer_;
};

namespace {

using Exchange = LoopbackSession::Exchange;

// The Host header defaults to the loopback address and port; a caller's Host replaces it, and
// other headers are added as given, repeats included.
http::request<http::string_body> makeRequest(int port, const LoopbackRequest& request) {
  http::request<http::string_body> message;
  message.method_string(request.Method);
  message.target(request.Target);
  message.version(11);
  message.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  for (const auto& [name, value] : request.Headers) {
    if (beast::iequals(name, "Host")) {
      message.set(http::field::host, value);
    } else {
      message.insert(name, value);
    }
  }
  message.body() = request.Body;
  // prepare_payload sets Content-Length from the body, so a POST with an empty body still sends
  // Content-Length: 0, while other empty requests send none.
  if (!request.Body.empty() || request.Method == "POST") message.prepare_payload();
  return message;
}

// Sends the request over `connection` (connecting first if need be) and reads
// the answer, its body piece by piece into `onData`.
LoopbackResponse exchange(Exchange& connection, int port, const LoopbackRequest& request,
                          const std::function<bool(std::string_view)>& onData) {
  LoopbackResponse answer;
  auto& stream = connection.Stream();
  auto& buffer = connection.Buffer();
  // Set once, so connect, write and every read share one deadline instead of each getting its own.
  stream.expires_after(request.Deadline);
  Tcp::endpoint server(net::ip::address_v4::loopback(), static_cast<unsigned short>(port));
  // Connects only when no earlier exchange left the connection open; any failing step returns the
  // answer with Status 0.
  if (!connection.Connected && connection.Run([&](auto done) { stream.async_connect(server, done); })) return answer;
  connection.Connected = true;
  auto message = makeRequest(port, request);
  if (connection.Run([&](auto done) { http::async_write(stream, message, done); })) return answer;

  // A buffer_body makes the parser write the body into a buffer given each round, so a body of any
  // size passes through in pieces.
  http::response_parser<http::buffer_body> parser;
  // Unlimited; boost::none would refuse any Content-Length with Boost 1.74.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  if (connection.Run([&](auto done) { http::async_read_header(stream, buffer, parser, done); })) return answer;
  for (const auto& field : parser.get()) answer.Headers.emplace_back(field.name_string(), field.value());
  // The parser is not told the request was HEAD, so the body loop is skipped by hand for an answer
  // that announces a length but sends none.
  const bool headRequest = request.Method == "HEAD";
  while (!headRequest && !parser.is_done()) {
    char piece[8192];
    parser.get().body().data = piece;
    parser.get().body().size = sizeof piece;
    beast::error_code error = connection.Run([&](auto done) { http::async_read_some(stream, buffer, parser, done); });
    // What the parser left of size tells how much it wrote, e.g. 8192 down to 5000 means 3192
    // bytes.
    size_t got = sizeof piece - parser.get().body().size;
    // onData returning false hangs up with Status still 0.
    if (got > 0 && !onData(std::string_view(piece, got))) return answer;
    // A full piece buffer is no failure: the loop hands it on and reads again.
    if (error && error != http::error::need_buffer) return answer;
  }
  // Status is set only after the whole body, so a cut-off answer keeps 0.
  answer.Status = static_cast<int>(parser.get().result_int());
  connection.Connected = parser.get().keep_alive();
  return answer;
}

LoopbackResponse exchange(int port, const LoopbackRequest& request,
                          const std::function<bool(std::string_view)>& onData) {
  Exchange connection;
  return exchange(connection, port, request, onData);
}

// Gathers the pieces that exchange hands over into Body.
LoopbackResponse wholeAnswer(Exchange& connection, int port, const LoopbackRequest& request) {
  std::string body;
  LoopbackResponse answer = exchange(connection, port, request, [&body](std::string_view data) {
    body += data;
    return true;
  });
  answer.Body = std::move(body);
  return answer;
}

}  // namespace

std::optional<std::string> LoopbackResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (std::ranges::equal(key, name, [](char a, char b) { return std::tolower(a) == std::tolower(b); })) return value;
  }
  return std::nullopt;
}

LoopbackResponse sendRequest(int port, const LoopbackRequest& request) {
  Exchange connection;
  return wholeAnswer(connection, port, request);
}

LoopbackSession::LoopbackSession(int port) : port_(port), exchange_(std::make_unique<Exchange>()) {}

// Defined here, where Exchange is complete, as unique_ptr needs to destroy it.
LoopbackSession::~LoopbackSession() = default;

LoopbackResponse LoopbackSession::Send(const LoopbackRequest& request) {
  LoopbackResponse answer = wholeAnswer(*exchange_, port_, request);
  if (answer.Status == 0) {
    exchange_ = std::make_unique<Exchange>();  // a broken connection is not used again
  }
  return answer;
}

LoopbackResponse streamRequest(int port, const LoopbackRequest& request,
                               const std::function<bool(std::string_view)>& onData) {
  return exchange(port, request, onData);
}

// Context comes before Socket, which is bound to it; Error keeps the connect's result.
struct LoopbackConnection::State {
  net::io_context Context;
  Tcp::socket Socket{Context};
  beast::error_code Error;
};

LoopbackConnection::LoopbackConnection(int port) : state_(std::make_unique<State>()) {
  // A blocking connect whose failure is kept for Connected() rather than thrown.
  state_->Socket.connect(Tcp::endpoint(net::ip::address_v4::loopback(), static_cast<unsigned short>(port)),
                         state_->Error);
}

LoopbackConnection::~LoopbackConnection() {
  beast::error_code ignored;
  // Closing with an error code keeps the destructor from throwing.
  state_->Socket.close(ignored);
}

bool LoopbackConnection::Connected() const { return !state_->Error; }

bool LoopbackConnection::Send(std::string_view bytes) {
  beast::error_code error;
  // net::write keeps writing until all bytes are sent or an error ends it.
  net::write(state_->Socket, net::buffer(bytes.data(), bytes.size()), error);
  return !error;
}

std::string LoopbackConnection::ReadUntilClosed(std::chrono::milliseconds limit) {
  std::string received;
  // Reset on each call so ClosedWithin reads only this call's outcome.
  closed_ = false;
  char piece[4096];
  net::steady_timer timer(state_->Context);
  timer.expires_after(limit);
  // When the limit passes, the timer cancels the pending read, which then ends with
  // operation_aborted.
  timer.async_wait([this](beast::error_code ec) {
    if (!ec) state_->Socket.cancel();
  });
  // Each completion starts the next read; the captured locals stay valid because run() returns
  // only once no handler is left.
  std::function<void()> readMore = [&] {
    state_->Socket.async_read_some(net::buffer(piece), [&](beast::error_code ec, size_t n) {
      // Bytes of the last completion are kept even when it carries an error such as end of file.
      received.append(piece, n);
      if (ec) {
        // End of file or a reset marks the peer as gone; only the timer's cancel does not.
        closed_ = ec != net::error::operation_aborted;
        // Cancelling the timer lets run() return at once instead of waiting out the limit.
        timer.cancel();
        return;
      }
      readMore();
    });
  };
  readMore();
  state_->Context.restart();
  state_->Context.run();
  return received;
}

bool LoopbackConnection::ClosedWithin(std::chrono::milliseconds limit) {
  (void)ReadUntilClosed(limit);
  return closed_;
}

}  // namespace qm
