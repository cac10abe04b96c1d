/*
 * Implements the test HTTP server on RawServer, which hands each connection to serve() on a thread
 * of its own. serve() parses request after request out of the bytes read, turns each into a
 * Request, lets answer() pick a route under the mutex and run its handler outside it, then writes
 * the head and the body back, streaming from a Provider when the handler asked for it. Routes and
 * the observer are shared by the connection threads and the test that registers them, so they are
 * read and written only under mutex_.
 */
#include "testing/loopback_server.h"

#include <utility>
// Boost.Beast after <utility>: GCC 12 with Boost 1.74 needs it so.
#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <exception>
#include <sstream>

#include "normalizer/percent_encoding.h"

namespace qm {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// A head larger than this, or a body larger than kBodyLimit, makes the parser fail, and serve then
// ends the connection.
constexpr size_t kHeadLimit = 64 * 1024;
constexpr size_t kBodyLimit = 64 * 1024 * 1024;

bool sameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Reads the next request off the connection, the bytes after it staying in `pending`; empty when it closed first.
std::optional<http::request<http::string_body>> readRequest(RawConnection& connection, std::string& pending) {
  http::request_parser<http::string_body> parser;
  parser.header_limit(kHeadLimit);
  parser.body_limit(kBodyLimit);
  // Eager parsing lets one put() go on into the body instead of stopping after the head.
  parser.eager(true);
  while (!parser.is_done()) {
    // Starts as need_more so that with nothing pending the loop goes straight to reading.
    beast::error_code error = http::error::need_more;
    if (!pending.empty()) {
      size_t used = parser.put(net::buffer(pending), error);
      // Bytes the parser did not take, such as the start of a pipelined next request, stay in
      // pending.
      pending.erase(0, used);
      if (error && error != http::error::need_more) return std::nullopt;
      if (parser.is_done()) break;
      // With no error and bytes left, the parser stopped at a boundary, such as the end of the
      // head, and is fed again before reading more.
      if (!error && !pending.empty()) continue;
    }
    std::string more = connection.ReadSome();
    // An empty read ends serving this connection.
    if (more.empty()) return std::nullopt;
    pending += more;
  }
  return parser.release();
}

}  // namespace

std::string LoopbackServer::Request::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (sameName(key, name)) return value;
  }
  return "";
}

// Splits the query on '&' and takes the first pair that is the name followed by '='; a pair
// without '=' never matches, and a failed decode gives "".
std::string LoopbackServer::Request::Param(std::string_view name) const {
  size_t question = Target.find('?');
  if (question == std::string::npos) return "";
  std::string_view query = std::string_view(Target).substr(question + 1);
  while (!query.empty()) {
    std::string_view pair = query.substr(0, query.find('&'));
    // The min covers the last pair, which has no '&' after it.
    query.remove_prefix(std::min(query.size(), pair.size() + 1));
    if (pair.starts_with(name) && pair.size() > name.size() && pair[name.size()] == '=') {
      return formDecode(pair.substr(name.size() + 1)).value_or("");
    }
  }
  return "";
}

void LoopbackServer::Response::SetHeader(std::string name, std::string value) {
  Headers.emplace_back(std::move(name), std::move(value));
}

void LoopbackServer::Response::SetContent(std::string body, std::string contentType) {
  Body = std::move(body);
  SetHeader("Content-Type", std::move(contentType));
}

void LoopbackServer::Response::Stream(size_t length, std::string contentType, Provider provider) {
  SetHeader("Content-Type", std::move(contentType));
  // Once set, serve announces this length and ignores Body.
  streamLength_ = length;
  provider_ = std::move(provider);
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Get(const std::string& pattern, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_.push_back({"GET", std::regex(pattern), std::move(handler)});
}

void LoopbackServer::Post(const std::string& pattern, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_.push_back({"POST", std::regex(pattern), std::move(handler)});
}

void LoopbackServer::OnRequest(std::function<void(const Request&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void LoopbackServer::Start() {
  // Routes added after Start are still seen, as answer reads routes_ under the lock for each
  // request.
  raw_ = std::make_unique<RawServer>([this](RawConnection& connection) { serve(connection); });
}

void LoopbackServer::Stop() {
  if (raw_) raw_->Stop();
}

std::string LoopbackServer::URL(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(Port()) + std::string(path);
}

void LoopbackServer::serve(RawConnection& connection) {
  std::string pending;
  while (auto message = readRequest(connection, pending)) {
    Request request;
    request.Method = std::string(message->method_string());
    request.Target = std::string(message->target());
    // Only the path before '?' is decoded; the query stays in Target for Param.
    request.Path = percentDecode(request.Target.substr(0, request.Target.find('?')));
    for (const auto& field : *message) request.Headers.emplace_back(field.name_string(), field.value());
    request.Body = std::move(message->body());
    request.RemotePort = connection.RemotePort();
    Response response;
    answer(request, response);

    http::response<http::string_body> head;
    head.result(static_cast<unsigned>(response.Status));
    for (const auto& [name, value] : response.Headers) head.insert(name, value);
    // The connection stays open exactly as long as the request asked for.
    head.keep_alive(message->keep_alive());
    if (response.streamLength_) {
      // A streamed answer announces its length here and sends its body after the head.
      head.content_length(*response.streamLength_);
    } else {
      head.body() = std::move(response.Body);
      head.prepare_payload();
    }
    std::ostringstream text;
    text << head.base();
    // A HEAD answer has the same head, Content-Length included, but no body.
    if (request.Method != "HEAD") text << head.body();
    if (!connection.Send(text.str())) return;
    if (request.Method != "HEAD" && response.streamLength_) {
      for (size_t sent = 0; sent < *response.streamLength_;) {
        std::string piece;
        // A failing provider or an empty piece drops the connection, so the client sees a body
        // shorter than announced.
        if (!response.provider_(sent, piece) || piece.empty()) return;  // dropped mid-body
        // Trims an overlong piece, e.g. with length 10, 8 sent and a piece of 5 bytes, only 2 go
        // out.
        piece.resize(std::min(piece.size(), *response.streamLength_ - sent));
        if (!connection.Send(piece)) return;
        sent += piece.size();
      }
    }
    if (!message->keep_alive()) return;
  }
}

void LoopbackServer::answer(Request& request, Response& response) {
  std::function<void(const Request&)> observer;
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    observer = observer_;
    // HEAD requests are matched against the GET routes.
    const std::string method = request.Method == "HEAD" ? "GET" : request.Method;
    for (const Route& route : routes_) {
      std::smatch match;
      // The first route in registration order whose method matches and whose pattern matches the
      // whole path wins.
      if (route.Method != method || !std::regex_match(request.Path, match, route.Pattern)) continue;
      request.Matches.assign(match.begin(), match.end());
      handler = route.Handle;
      break;
    }
  }
  // Outside the lock: a handler may add routes or wait for the test.
  if (observer) observer(request);
  if (!handler) {
    // Without a route the answer is a 404 with an empty body.
    response.Status = 404;
    return;
  }
  try {
    handler(request, response);
  } catch (const std::exception&) {
    // A throwing handler's partial headers, body or stream are discarded and a bare 500 is sent
    // instead.
    response = Response();
    response.Status = 500;
  }
}

}  // namespace qm
