#include "platform/web_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <optional>
#include <thread>

#include "base/random_bytes.h"
#include "platform/embedded_files.h"
#include "platform/worker_pool.h"

namespace qm {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Tcp = net::ip::tcp;
using namespace std::chrono_literals;

constexpr auto kKeepAliveInterval = 15s;
constexpr auto kLastEventsLimit = 5s;
// How long a refused client may go on sending what it announced before the connection closes.
constexpr auto kLingerLimit = 2s;
constexpr auto kAcceptPause = 100ms;
// Commands take a few flat values; the nesting limit keeps every later walk over them shallow.
constexpr size_t kJsonDepthLimit = 64;
// Room for a chunked body's framing (chunk lines, trailer) beside the body itself.
constexpr size_t kBodyFramingMargin = 64 * 1024;
// The page loads its script and style sheet from the server and talks only to it.
constexpr char kPagePolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
constexpr std::string_view kStreamHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
    "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

// Compares without stopping at the first difference, so the time taken tells nothing about the token.
bool sameSecret(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < given.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return difference == 0;
}

// Whether JSON text nests arrays and objects no deeper than `limit`; brackets
// inside strings do not count. One pass, no recursion, whatever the input.
bool nestsWithin(std::string_view json, size_t limit) {
  size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : json) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The first value of `name` in the query of a request target, percent-decoded.
std::string queryValue(std::string_view target, std::string_view name) {
  size_t question = target.find('?');
  if (question == std::string_view::npos) return "";
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    std::string_view pair = query.substr(0, query.find('&'));
    query.remove_prefix(std::min(query.size(), pair.size() + 1));
    if (pair.starts_with(name) && pair.size() > name.size() && pair[name.size()] == '=') {
      return percentDecoded(pair.substr(name.size() + 1));
    }
  }
  return "";
}

// One piece of a chunked body.
std::string chunk(std::string_view data) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string size;
  for (size_t n = data.size(); n > 0 || size.empty(); n /= 16) size.insert(size.begin(), kHex[n % 16]);
  return size + "\r\n" + std::string(data) + "\r\n";
}

struct Reply {
  http::status Status;
  std::string Envelope;  // for 200
};

Reply refusal(http::status status) { return {status, ""}; }

// Reads a call ({"method": name, "args": [...]}) and runs it.
Reply runCall(const CommandDispatcher& dispatch, std::string_view body) {
  if (!nestsWithin(body, kJsonDepthLimit)) return refusal(http::status::bad_request);
  auto call = parseJson(body);
  if (!call || !call->is_object() || !call->contains("method") || !(*call)["method"].is_string()) {
    return refusal(http::status::bad_request);
  }
  Json args = call->contains("args") ? std::move((*call)["args"]) : Json::array();
  if (!args.is_array()) return refusal(http::status::bad_request);
  auto envelope = dispatchCommand(dispatch, (*call)["method"].get<std::string>(), args);
  if (!envelope) return refusal(http::status::not_found);
  return {http::status::ok, std::move(*envelope)};
}

}  // namespace

// What the connections share: the I/O context and its thread, the listening
// socket and the workers that run commands.
class WebServerCore {
 public:
  WebServerCore(const WebServer::Config& config, const WebServerLimits& limits)
      : Config(config), Limits(limits), Workers(limits.CommandWorkers) {}

  void Accept();

  const WebServer::Config& Config;
  const WebServerLimits& Limits;
  int Port = 0;
  // Before the context: the connections it still holds count down as it goes.
  std::atomic<size_t> OpenConnections = 0;
  net::io_context Io{1};
  Tcp::acceptor Acceptor{Io};
  net::steady_timer AcceptPause{Io};
  WorkerPool Workers;
  std::thread Thread;
};

namespace {

// One client connection, served on the I/O thread: requests one after the
// other, or an event stream once it asks for one. Every wait for the client
// has a deadline; a command goes to the workers and its answer comes back here.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(WebServerCore& core, Tcp::socket socket) : core_(core), socket_(std::move(socket)) {
    ++core_.OpenConnections;
  }
  ~Connection() {
    if (listener_) core_.Config.Events->Forget(listener_);
    --core_.OpenConnections;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Start() { readHead(); }

 private:
  const WebServer::Config& config() const { return core_.Config; }
  const WebServerLimits& limits() const { return core_.Limits; }

  // Another request may follow on this connection once this one was read to its end.
  bool mayContinue() const { return clientKeepsAlive_ && (body_ ? body_->is_done() : head_->is_done()); }

  // Closes the socket unless the step under way ends first.
  void armDeadline(std::chrono::milliseconds limit) {
    deadline_.expires_after(limit);
    deadline_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->deadline_.expiry() > std::chrono::steady_clock::now()) return;
      beast::error_code ignored;
      self->socket_.close(ignored);
    });
  }

  void readHead() {
    body_.reset();
    buffer_.max_size(std::numeric_limits<size_t>::max());
    head_.emplace();
    head_->header_limit(static_cast<std::uint32_t>(limits().HeadLimit));
    // The body's size is judged after the token, so that a stranger learns nothing
    // (unlimited here; boost::none would refuse any Content-Length with Boost 1.74).
    head_->body_limit(std::numeric_limits<std::uint64_t>::max());
    armDeadline(limits().HeadDeadline);
    http::async_read_header(socket_, buffer_, *head_,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHead(ec); });
  }

  void onHead(beast::error_code ec) {
    deadline_.cancel();
    if (ec == http::error::header_limit) return answer(http::status::request_header_fields_too_large);
    if (ec) return close();
    auto& request = head_->get();
    version_ = request.version() == 10 ? 10 : 11;
    clientKeepsAlive_ = request.keep_alive();
    std::string port = ":" + std::to_string(core_.Port);
    // A page of another site must not reach the server through a host name that
    // resolves to this machine, so the Host header has to name the server itself.
    std::string_view host = view(request[http::field::host]);
    if (host != "127.0.0.1" + port && host != "localhost" + port) return answer(http::status::forbidden);

    std::string_view target = view(request.target());
    std::string_view path = target.substr(0, target.find('?'));
    if (path == "/api/call" && request.method() == http::verb::post) {
      if (!sameSecret(view(request["X-Quillmarsh-Token"]), config().Token)) return answer(http::status::forbidden);
      if (head_->content_length().value_or(0) > limits().BodyLimit) return answer(http::status::payload_too_large);
      return readBody();
    }
    if (path == "/api/events" && request.method() == http::verb::get) {
      if (!config().Events || !sameSecret(queryValue(target, "token"), config().Token)) {
        return answer(http::status::forbidden);
      }
      return startStream();
    }
    const EmbeddedFile* file = path.starts_with("/api/") ? nullptr : findEmbeddedFile(path);
    if (!file || request.method() != http::verb::get) return answer(http::status::not_found);
    serveFile(*file);
  }

  void readBody() {
    if (beast::iequals(head_->get()[http::field::expect], "100-continue")) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      armDeadline(limits().WriteDeadline);
      net::async_write(socket_, net::buffer(kContinue), [self = shared_from_this()](beast::error_code ec, size_t) {
        self->deadline_.cancel();
        if (ec) return self->close();
        self->head_->get().erase(http::field::expect);
        self->readBody();
      });
      return;
    }
    body_.emplace(std::move(*head_));
    body_->body_limit(limits().BodyLimit);
    // The parser caps the body but not a chunk line or trailer that never ends: those wait in the buffer.
    buffer_.max_size(limits().BodyLimit + kBodyFramingMargin);
    armDeadline(limits().BodyDeadline);
    http::async_read(socket_, buffer_, *body_, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->deadline_.cancel();
      if (ec == http::error::body_limit || ec == http::error::buffer_overflow) {
        return self->answer(http::status::payload_too_large);
      }
      if (ec) return self->close();
      self->runCommand();
    });
  }

  // The call runs on a worker: reading a large body and the command itself never hold up the I/O thread.
  void runCommand() {
    bool queued = core_.Workers.Submit([self = shared_from_this(), body = std::move(body_->get().body())]() mutable {
      Reply reply = runCall(self->config().Dispatch, body);
      auto& io = self->core_.Io;
      net::post(io, [self = std::move(self), reply = std::move(reply)]() mutable {
        self->answer(reply.Status, std::move(reply.Envelope));
      });
    });
    if (!queued) close();
  }

  void answer(http::status status, std::string json = "") {
    http::response<http::string_body> response(status, version_);
    if (!json.empty()) {
      response.set(http::field::content_type, "application/json; charset=utf-8");
      response.body() = std::move(json);
    }
    send(std::move(response));
  }

  void serveFile(const EmbeddedFile& file) {
    // The bytes are embedded in the program and live as long as it.
    http::response<http::span_body<const char>> response(http::status::ok, version_);
    response.set(http::field::content_type, contentTypeFor(file.Path));
    response.set("Content-Security-Policy", kPagePolicy);
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    response.body() = {file.Bytes.data(), file.Bytes.size()};
    send(std::move(response));
  }

  template <class Body>
  void send(http::response<Body> response) {
    bool keepOpen = mayContinue();
    response.keep_alive(keepOpen);
    response.prepare_payload();
    auto message = std::make_shared<http::response<Body>>(std::move(response));
    armDeadline(limits().WriteDeadline);
    http::async_write(socket_, *message, [self = shared_from_this(), message, keepOpen](beast::error_code ec, size_t) {
      self->deadline_.cancel();
      if (ec || !keepOpen) return self->close();
      self->readHead();
    });
  }

  // Ends the connection without cutting off an answer: the client may still be
  // sending what it announced, which is read and dropped for a short while.
  void close() {
    beast::error_code ignored;
    socket_.shutdown(Tcp::socket::shutdown_send, ignored);
    armDeadline(kLingerLimit);
    drain();
  }

  void drain() {
    socket_.async_read_some(net::buffer(scrap_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (!ec) return self->drain();
      self->deadline_.cancel();
      beast::error_code ignored;
      self->socket_.close(ignored);
    });
  }

  // The event stream: a chunked answer that never takes a worker. The hub wakes
  // the connection when there are events; a comment goes out when there were
  // none for a while, which also finds out whether the client is still there.
  void startStream() {
    std::weak_ptr<Connection> weak = weak_from_this();
    // Listening starts here, before the first byte reaches the client.
    listener_ = config().Events->Listen([weak, &io = core_.Io] {
      net::post(io, [weak] {
        if (auto self = weak.lock()) self->pump();
      });
    });
    // Any byte or the end from the client ends the stream.
    socket_.async_read_some(net::buffer(scrap_),
                            [self = shared_from_this()](beast::error_code, size_t) { self->endStream(); });
    writeStream(std::string(kStreamHead) + chunk(": listening\n\n"));
  }

  void pump() {
    if (writing_ || streamOver_) return;
    std::string frames;
    switch (listener_->Take(frames)) {
      case EventHub::Listener::Outcome::Events: return writeStream(chunk(frames));
      case EventHub::Listener::Outcome::Idle: return;
      case EventHub::Listener::Outcome::Closed: lastWritten_ = true; return writeStream("0\r\n\r\n");
    }
  }

  void writeStream(std::string bytes) {
    writing_ = true;
    sending_ = std::move(bytes);
    armDeadline(limits().WriteDeadline);
    net::async_write(socket_, net::buffer(sending_), [self = shared_from_this()](beast::error_code ec, size_t) {
      self->deadline_.cancel();
      self->writing_ = false;
      if (ec || self->lastWritten_) return self->endStream();
      self->awaitQuiet();
      self->pump();
    });
  }

  void awaitQuiet() {
    quiet_.expires_after(kKeepAliveInterval);
    quiet_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec && !self->writing_ && !self->streamOver_) self->writeStream(chunk(": keep-alive\n\n"));
    });
  }

  void endStream() {
    if (streamOver_) return;
    streamOver_ = true;
    quiet_.cancel();
    deadline_.cancel();
    config().Events->Forget(listener_);
    listener_.reset();
    beast::error_code ignored;
    socket_.shutdown(Tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  WebServerCore& core_;
  Tcp::socket socket_;
  net::steady_timer deadline_{core_.Io};
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> head_;
  std::optional<http::request_parser<http::string_body>> body_;
  std::array<char, 4096> scrap_{};
  unsigned version_ = 11;
  bool clientKeepsAlive_ = false;

  std::shared_ptr<EventHub::Listener> listener_;
  net::steady_timer quiet_{core_.Io};
  std::string sending_;
  bool writing_ = false;
  bool lastWritten_ = false;
  bool streamOver_ = false;
};

}  // namespace

void WebServerCore::Accept() {
  Acceptor.async_accept([this](beast::error_code ec, Tcp::socket socket) {
    if (!Acceptor.is_open()) return;
    if (ec) {
      // Out of sockets, say: try again shortly rather than spin.
      AcceptPause.expires_after(kAcceptPause);
      AcceptPause.async_wait([this](beast::error_code) { Accept(); });
      return;
    }
    if (OpenConnections < Limits.ConnectionLimit) {
      std::make_shared<Connection>(*this, std::move(socket))->Start();
    }
    Accept();
  });
}

std::string newAccessToken() {
  unsigned char bytes[16];
  fillRandomBytes(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0xF];
  }
  return token;
}

WebServer::WebServer(Config config, WebServerLimits limits) : config_(std::move(config)), limits_(limits) {}

WebServer::~WebServer() { Stop(); }

Status WebServer::Start() {
  core_ = std::make_unique<WebServerCore>(config_, limits_);
  auto& acceptor = core_->Acceptor;
  Tcp::endpoint endpoint(net::ip::address_v4::loopback(), static_cast<unsigned short>(config_.Port));
  beast::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
#ifndef _WIN32
  // A port left in TIME_WAIT by an earlier run may be taken again (Windows would let a second server share it).
  if (!ec) acceptor.set_option(Tcp::acceptor::reuse_address(true), ec);
#endif
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    core_.reset();
    return std::unexpected(Error("127.0.0.1:" + std::to_string(config_.Port) + " で待ち受けできません"));
  }
  port_ = core_->Port = acceptor.local_endpoint().port();
  core_->Accept();
  core_->Thread = std::thread([core = core_.get()] { core->Io.run(); });
  return {};
}

void WebServer::Stop() {
  if (config_.Events) {
    config_.Events->Close();
    // Stopping cuts the streams short: let them send what they hold first.
    (void)config_.Events->WaitUntilAllLeft(kLastEventsLimit);
  }
  if (!core_ || !core_->Thread.joinable()) return;
  core_->Io.stop();
  core_->Thread.join();
  // Commands still queued are dropped and running ones finish; their answers are not sent.
  core_->Workers.Stop();
  beast::error_code ignored;
  core_->Acceptor.close(ignored);
}

std::string WebServer::PageURL() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + config_.Token;
}

}  // namespace qm
