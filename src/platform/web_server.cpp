#include "platform/web_server.h"

#include <httplib.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include "platform/embedded_files.h"

namespace qm {
namespace {

constexpr auto kKeepAliveInterval = std::chrono::seconds(15);
constexpr auto kLastEventsLimit = std::chrono::seconds(5);
// Every listener of the event stream holds one thread while it is connected.
constexpr size_t kServerThreads = 16;

// Compares without stopping at the first difference, so the time taken tells nothing about the token.
bool sameSecret(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < given.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return difference == 0;
}

// The HTTP library compresses bodies of a few exact types ("application/json",
// "text/...") with brotli at its slowest setting, which turns a page of 5,000
// results into seconds of work on loopback. JSON is therefore sent with its
// charset, and files through a fixed-length provider, which it never compresses.
void answerJson(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json; charset=utf-8");
}

void answerFile(httplib::Response& res, const EmbeddedFile& file) {
  std::string_view bytes = file.Bytes;  // embedded in the program: lives as long as it
  res.set_content_provider(bytes.size(), contentTypeFor(file.Path),
                           [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                             sink.write(bytes.data() + offset, std::min(length, bytes.size() - offset));
                             return true;
                           });
}

}  // namespace

Result<std::string> newAccessToken() {
  unsigned char bytes[16];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError("getrandom", "", errno));
    }
    filled += static_cast<size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0xF];
  }
  return token;
}

WebServer::WebServer(Config config) : config_(std::move(config)), server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  route();
}

WebServer::~WebServer() { Stop(); }

Status WebServer::Start() {
  if (config_.Port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else if (server_->bind_to_port("127.0.0.1", config_.Port)) {
    port_ = config_.Port;
  }
  if (port_ <= 0) {
    return std::unexpected(Error("127.0.0.1:" + std::to_string(config_.Port) + " で待ち受けできません"));
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return {};
}

void WebServer::Stop() {
  if (config_.Events) {
    config_.Events->Close();
    // Stopping cuts the streams short: let them send what they hold first.
    (void)config_.Events->WaitUntilAllLeft(kLastEventsLimit);
  }
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::string WebServer::PageURL() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + config_.Token;
}

void WebServer::route() {
  // A page of another site must not reach the server through a host name that
  // resolves to this machine, so the Host header has to name the server itself.
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    std::string host = req.get_header_value("Host");
    std::string port = ":" + std::to_string(port_);
    if (host == "127.0.0.1" + port || host == "localhost" + port) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    return httplib::Server::HandlerResponse::Handled;
  });

  server_->Post("/api/call", [this](const httplib::Request& req, httplib::Response& res) {
    if (!sameSecret(req.get_header_value("X-Quillmarsh-Token"), config_.Token)) {
      res.status = 403;
      return;
    }
    auto body = parseJson(req.body);
    if (!body || !body->is_object() || !body->contains("method") || !(*body)["method"].is_string()) {
      res.status = 400;
      return;
    }
    Json args = body->value("args", Json::array());
    if (!args.is_array()) {
      res.status = 400;
      return;
    }
    auto envelope = config_.Dispatch((*body)["method"].get<std::string>(), args);
    if (!envelope) {
      res.status = 404;
      return;
    }
    answerJson(res, 200, *envelope);
  });

  server_->Get("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
    if (!config_.Events || !sameSecret(req.get_param_value("token"), config_.Token)) {
      res.status = 403;
      return;
    }
    // Listening starts here, before the first byte reaches the client.
    auto listener = config_.Events->Listen();
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream",
        [listener, opened = false](size_t, httplib::DataSink& sink) mutable {
          if (!opened) {
            opened = true;
            static constexpr std::string_view kHello = ": listening\n\n";
            return sink.write(kHello.data(), kHello.size());
          }
          std::string frame;
          switch (listener->Next(frame, kKeepAliveInterval)) {
            case EventHub::Listener::Outcome::Event: return sink.write(frame.data(), frame.size());
            case EventHub::Listener::Outcome::Idle: {
              // A comment line: writing it finds out whether the client is still there.
              static constexpr std::string_view kKeepAlive = ": keep-alive\n\n";
              return sink.write(kKeepAlive.data(), kKeepAlive.size());
            }
            case EventHub::Listener::Outcome::Closed: sink.done(); return true;
          }
          return false;
        },
        [events = config_.Events, listener](bool) { events->Forget(listener); });
  });

  server_->Get(".*", [](const httplib::Request& req, httplib::Response& res) {
    const EmbeddedFile* file = req.path.starts_with("/api/") ? nullptr : findEmbeddedFile(req.path);
    if (!file) {
      res.status = 404;
      return;
    }
    answerFile(res, *file);
  });
}

}  // namespace qm
