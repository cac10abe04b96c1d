// The Client on libcurl: the one file that knows libcurl, built on Linux.
#include <curl/curl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "http/client.h"
#include "http/exchange_client.h"
#include "http/head_reader.h"

namespace qm::http {
namespace {

// How long one wait for socket activity may last before the loop looks again;
// cancellation wakes it earlier.
constexpr int kPollMillis = 1000;

using Clock = std::chrono::steady_clock;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) std::abort();
  });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The sockets libcurl asks to have watched and the time it next wants to be
// called, as its callbacks tell them. The slot's loop waits on these itself and
// tells libcurl which socket became ready, so that libcurl need not poll the
// socket again to find out: a system call less for every wait on a response.
class SocketWatch {
 public:
  static int OnSocket(CURL* /*easy*/, curl_socket_t socket, int what, void* user, void* /*socketData*/) {
    auto& sockets = static_cast<SocketWatch*>(user)->sockets_;
    std::erase_if(sockets, [socket](const pollfd& entry) { return entry.fd == socket; });
    short events = 0;
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= POLLIN;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= POLLOUT;
    if (events != 0) sockets.push_back({.fd = socket, .events = events, .revents = 0});
    return 0;
  }

  static int OnTimer(CURLM* /*multi*/, long millis, void* user) {
    auto& due = static_cast<SocketWatch*>(user)->timerDue_;
    if (millis < 0) {
      due.reset();
    } else {
      due = Clock::now() + std::chrono::milliseconds(millis);
    }
    return 0;
  }

  [[nodiscard]] const std::vector<pollfd>& Sockets() const { return sockets_; }

  // How long a wait may last: until libcurl's timer, at most kPollMillis.
  [[nodiscard]] int WaitMillis() const {
    if (!timerDue_) return kPollMillis;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*timerDue_ - Clock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, kPollMillis));
  }

 private:
  std::vector<pollfd> sockets_;
  std::optional<Clock::time_point> timerDue_;
};

// An event counter that another thread bumps to wake the slot's wait.
class WakeUp {
 public:
  WakeUp() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~WakeUp() {
    if (fd_ >= 0) ::close(fd_);
  }
  WakeUp(const WakeUp&) = delete;
  WakeUp& operator=(const WakeUp&) = delete;
  [[nodiscard]] int Fd() const { return fd_; }
  void Ring() const {
    uint64_t one = 1;
    (void)!::write(fd_, &one, sizeof one);
  }
  void Clear() const {
    uint64_t count = 0;
    (void)!::read(fd_, &count, sizeof count);
  }

 private:
  int fd_;
};

// One easy handle driven through a multi handle of its own: the multi handle
// keeps the open connections; the wake-up lets another thread cancel.
struct Slot {
  Slot() {
    if (!Multi) return;
    bool ok = curl_multi_setopt(Multi.get(), CURLMOPT_SOCKETFUNCTION, &SocketWatch::OnSocket) == CURLM_OK &&
              curl_multi_setopt(Multi.get(), CURLMOPT_SOCKETDATA, &Watch) == CURLM_OK &&
              curl_multi_setopt(Multi.get(), CURLMOPT_TIMERFUNCTION, &SocketWatch::OnTimer) == CURLM_OK &&
              curl_multi_setopt(Multi.get(), CURLMOPT_TIMERDATA, &Watch) == CURLM_OK;
    if (!ok) Multi.reset();
  }
  [[nodiscard]] bool Usable() const { return Multi && Easy && Wake.Fd() >= 0; }

  SocketWatch Watch;  // before the handles, which report to it until they are cleaned up
  WakeUp Wake;
  std::unique_ptr<CURLM, MultiDeleter> Multi{curl_multi_init()};
  std::unique_ptr<CURL, EasyDeleter> Easy{curl_easy_init()};
  char ErrorText[CURL_ERROR_SIZE] = {};
};

// The client's slots. Concurrent requests never share a connection, while
// requests one after another reuse the slot used last and its connections.
class SlotPool {
 public:
  // A borrowed slot, handed back when it goes out of scope.
  class Lease {
   public:
    Lease(SlotPool& pool, std::unique_ptr<Slot> slot) : pool_(pool), slot_(std::move(slot)) {}
    ~Lease() {
      if (slot_) pool_.giveBack(std::move(slot_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    [[nodiscard]] Slot* Get() const { return slot_.get(); }

   private:
    SlotPool& pool_;
    std::unique_ptr<Slot> slot_;
  };

  // The slot used last (its connections are the warmest), or a new one; an
  // empty lease when libcurl cannot make one.
  Lease Borrow() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<Slot> slot = std::move(idle_.back());
        idle_.pop_back();
        return {*this, std::move(slot)};
      }
    }
    auto slot = std::make_unique<Slot>();
    if (!slot->Usable()) slot.reset();
    return {*this, std::move(slot)};
  }

 private:
  void giveBack(std::unique_ptr<Slot> slot) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(slot));
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<Slot>> idle_;
};

// One exchange while libcurl drives it.
class Transfer {
 public:
  Transfer(const Request& request, const HeadHandler& onHead, CURL* easy)
      : request_(request), onHead_(onHead), easy_(easy), reader_(request.FollowRedirects) {}

  // Hands the final head to the caller, once: when its blank line comes, or
  // at the latest with the first byte of its body or at the end.
  void HeadDone() {
    if (head_) return;
    head_ = reader_.Head();
    head_->FinalURL = request_.URL;
    char* effective = nullptr;
    if (request_.FollowRedirects && curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
        effective != nullptr) {
      head_->FinalURL = effective;
    }
    if (onHead_) sink_ = onHead_(*head_);
  }

  [[nodiscard]] const std::optional<ResponseHead>& Head() const { return head_; }
  [[nodiscard]] bool StoppedBySink() const { return stoppedBySink_; }
  // The head is in and the caller wants none of the body.
  [[nodiscard]] bool EndsAtHead() const { return head_ && wantsNoBody(sink_); }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->reader_.Add(std::string_view(data, size * count))) transfer->HeadDone();
    return size * count;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->HeadDone();
    if (transfer->EndsAtHead()) return size * count;  // what came with the head is dropped
    if (transfer->sink_ && !transfer->sink_(std::string_view(data, size * count))) {
      transfer->stoppedBySink_ = true;
      return 0;  // libcurl ends the transfer
    }
    return size * count;
  }

 private:
  const Request& request_;
  const HeadHandler& onHead_;
  CURL* easy_;
  HeadReader reader_;
  std::optional<ResponseHead> head_;
  BodySink sink_;
  bool stoppedBySink_ = false;
};

// The request's settings on a handle just reset; false when libcurl refuses one.
bool configure(CURL* easy, const Request& request, const Upload* upload, curl_slist* headers, Transfer& transfer,
               char* errorText) {
  auto set = [easy](CURLoption option, auto value) { return curl_easy_setopt(easy, option, value) == CURLE_OK; };
  long timeoutMillis = std::max<long>(1, static_cast<long>(request.Timeout.count()));
  bool ok = set(CURLOPT_URL, request.URL.c_str()) && set(CURLOPT_NOSIGNAL, 1L) &&
            set(CURLOPT_TIMEOUT_MS, timeoutMillis) && set(CURLOPT_ERRORBUFFER, errorText) &&
            // Only web addresses: a "file:" URL or redirect is never read.
            set(CURLOPT_PROTOCOLS_STR, "http,https") && set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
            set(CURLOPT_FOLLOWLOCATION, request.FollowRedirects ? 1L : 0L) &&
            set(CURLOPT_MAXREDIRS, static_cast<long>(request.MaxRedirects)) &&
            set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS)) &&
            // A proxy's answer to CONNECT is not the site's response.
            set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) && set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader) &&
            set(CURLOPT_HEADERDATA, &transfer) && set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody) &&
            set(CURLOPT_WRITEDATA, &transfer);
  // An empty proxy also ignores the proxy environment variables; none set leaves them in force.
  if (request.Proxy == ProxyUse::Direct) ok = ok && set(CURLOPT_PROXY, "");
  if (!request.UserAgent.empty()) ok = ok && set(CURLOPT_USERAGENT, request.UserAgent.c_str());
  if (request.AcceptGzip && upload == nullptr) ok = ok && set(CURLOPT_ACCEPT_ENCODING, "gzip");
  if (upload != nullptr) {
    ok = ok && set(CURLOPT_HTTPHEADER, headers) && set(CURLOPT_POSTFIELDS, upload->Body.data()) &&
         set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload->Body.size()));
  } else {
    ok = ok && set(CURLOPT_HTTPGET, 1L);
  }
  return ok;
}

// Waits until a watched socket is ready, libcurl's timer is due or `wake`
// rings, and tells libcurl what happened; false when libcurl fails.
bool waitAndAct(Slot& slot, int& running) {
  std::vector<pollfd> ready = slot.Watch.Sockets();
  ready.push_back({.fd = slot.Wake.Fd(), .events = POLLIN, .revents = 0});
  int count = ::poll(ready.data(), ready.size(), slot.Watch.WaitMillis());
  if (count < 0 && errno != EINTR) return false;
  if (count <= 0) return curl_multi_socket_action(slot.Multi.get(), CURL_SOCKET_TIMEOUT, 0, &running) == CURLM_OK;
  if (ready.back().revents != 0) slot.Wake.Clear();
  ready.pop_back();
  for (const pollfd& entry : ready) {
    if (entry.revents == 0) continue;
    int mask = ((entry.revents & POLLIN) != 0 ? CURL_CSELECT_IN : 0) |
               ((entry.revents & POLLOUT) != 0 ? CURL_CSELECT_OUT : 0) |
               ((entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? CURL_CSELECT_ERR : 0);
    if (curl_multi_socket_action(slot.Multi.get(), entry.fd, mask, &running) != CURLM_OK) return false;
  }
  return true;
}

std::optional<CURLcode> finishedResult(CURLM* multi) {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) return message->data.result;
  }
  return std::nullopt;
}

// Failures of a request sent on a connection that was open already: nothing, or no response where one was due
// (HTTP/0.9 is refused).
bool brokeInTheExchange(CURLcode code) {
  return code == CURLE_GOT_NOTHING || code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR ||
         code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_UNSUPPORTED_PROTOCOL;
}

// One request on a slot's handle, as `perform` runs it. `failedOnAKeptConnection`: it broke off before any
// response on a connection kept from an earlier request.
Exchange attempt(Slot& slot, const Request& request, const Upload* upload, curl_slist* headers,
                 const CancelToken& cancel, const HeadHandler& onHead, bool freshConnection,
                 bool& failedOnAKeptConnection) {
  failedOnAKeptConnection = false;
  Exchange exchange;
  CURL* easy = slot.Easy.get();
  CURLM* multi = slot.Multi.get();
  // Back to the defaults, so that nothing of the previous request carries over; the connections stay.
  curl_easy_reset(easy);
  slot.ErrorText[0] = '\0';
  Transfer transfer(request, onHead, easy);
  if (!configure(easy, request, upload, headers, transfer, slot.ErrorText) ||
      (freshConnection && curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L) != CURLE_OK)) {
    return failed(exchange, Outcome::NoResponse, "could not set up the request");
  }
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    return failed(exchange, Outcome::NoResponse, "could not start the request");
  }

  std::optional<CURLcode> result;
  {
    std::stop_callback wakeOnCancel(cancel, [&slot] { slot.Wake.Ring(); });
    int running = 0;
    bool going = curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running) == CURLM_OK;
    while (going && !cancel.stop_requested()) {
      result = finishedResult(multi);
      if (result || running == 0) break;
      // A body nobody wants is not waited for: a response that came whole keeps its connection.
      if (transfer.EndsAtHead()) break;
      going = waitAndAct(slot, running);
    }
  }
  // Removing an unfinished transfer aborts it and closes its connection.
  curl_multi_remove_handle(multi, easy);

  exchange.Head = transfer.Head();
  if (!result && cancel.stop_requested()) {
    return failed(exchange, Outcome::Cancelled, "request cancelled");
  }
  if (result == CURLE_OK || transfer.StoppedBySink() || transfer.EndsAtHead()) {
    transfer.HeadDone();  // a response without a blank line after its head, such as one cut at its end
    exchange.Head = transfer.Head();
    exchange.Ended = Outcome::Completed;
    return exchange;
  }
  std::string why = !result                     ? "transfer stopped without a result"
                    : slot.ErrorText[0] != '\0' ? std::string(slot.ErrorText)
                                                : std::string(curl_easy_strerror(*result));
  long newConnections = -1;
  failedOnAKeptConnection = !exchange.Head && result && brokeInTheExchange(*result) &&
                            curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &newConnections) == CURLE_OK &&
                            newConnections == 0;
  return failed(exchange, exchange.Head ? Outcome::BodyFailed : Outcome::NoResponse, std::move(why));
}

class CurlClient final : public ExchangeClient {
 public:
  CurlClient() { initCurlOnce(); }

 protected:
  Exchange perform(const Request& request, const Upload* upload, const CancelToken& cancel,
                   const HeadHandler& onHead) override;

 private:
  SlotPool pool_;
};

Exchange CurlClient::perform(const Request& request, const Upload* upload, const CancelToken& cancel,
                             const HeadHandler& onHead) {
  Exchange exchange;
  const Clock::time_point deadline = Clock::now() + request.Timeout;

  SlotPool::Lease lease = pool_.Borrow();
  Slot* slot = lease.Get();
  if (slot == nullptr) return failed(exchange, Outcome::NoResponse, "could not create a transfer handle");
  std::unique_ptr<curl_slist, HeaderListDeleter> headers;
  if (upload != nullptr) {
    headers.reset(curl_slist_append(nullptr, ("Content-Type: " + std::string(upload->ContentType)).c_str()));
    if (!headers) return failed(exchange, Outcome::NoResponse, "could not set up the request");
  }
  bool failedOnAKeptConnection = false;
  exchange = attempt(*slot, request, upload, headers.get(), cancel, onHead, false, failedOnAKeptConnection);
  // A kept connection may hold what the server sent beyond its last response, or be closing: a GET that
  // failed on one is sent once more on a new connection, as browsers do, within the same deadline.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (!failedOnAKeptConnection || upload != nullptr || cancel.stop_requested() || left.count() <= 0) return exchange;
  Request again = request;
  again.Timeout = left;
  return attempt(*slot, again, upload, headers.get(), cancel, onHead, true, failedOnAKeptConnection);
}

}  // namespace

std::unique_ptr<Client> makeClient() { return std::make_unique<CurlClient>(); }

}  // namespace qm::http
