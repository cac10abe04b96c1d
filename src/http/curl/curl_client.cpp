// The Client on libcurl: the one file that knows libcurl, built on Linux.
#include <curl/curl.h>

#include <algorithm>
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

// One easy handle driven through a multi handle of its own: the multi handle
// keeps the open connections and can be woken from another thread to cancel.
struct Slot {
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
    if (!slot->Multi || !slot->Easy) slot.reset();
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

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->reader_.Add(std::string_view(data, size * count))) transfer->HeadDone();
    return size * count;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->HeadDone();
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

std::optional<CURLcode> finishedResult(CURLM* multi) {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) return message->data.result;
  }
  return std::nullopt;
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

  SlotPool::Lease lease = pool_.Borrow();
  Slot* slot = lease.Get();
  if (slot == nullptr) return failed(exchange, Outcome::NoResponse, "could not create a transfer handle");
  CURL* easy = slot->Easy.get();
  CURLM* multi = slot->Multi.get();
  // Back to the defaults, so that nothing of the previous request carries over; the connections stay.
  curl_easy_reset(easy);
  slot->ErrorText[0] = '\0';
  std::unique_ptr<curl_slist, HeaderListDeleter> headers;
  if (upload != nullptr) {
    headers.reset(curl_slist_append(nullptr, ("Content-Type: " + std::string(upload->ContentType)).c_str()));
    if (!headers) return failed(exchange, Outcome::NoResponse, "could not set up the request");
  }
  Transfer transfer(request, onHead, easy);
  if (!configure(easy, request, upload, headers.get(), transfer, slot->ErrorText)) {
    return failed(exchange, Outcome::NoResponse, "could not set up the request");
  }
  if (curl_multi_add_handle(multi, easy) != CURLM_OK)
    return failed(exchange, Outcome::NoResponse, "could not start the request");

  std::optional<CURLcode> result;
  {
    std::stop_callback wakeOnCancel(cancel, [multi] { curl_multi_wakeup(multi); });
    while (!cancel.stop_requested()) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) break;
      result = finishedResult(multi);
      if (result || running == 0) break;
      if (curl_multi_poll(multi, nullptr, 0, kPollMillis, nullptr) != CURLM_OK) break;
    }
  }
  // Removing an unfinished transfer aborts it and closes its connection.
  curl_multi_remove_handle(multi, easy);

  exchange.Head = transfer.Head();
  if (!result && cancel.stop_requested()) return failed(exchange, Outcome::Cancelled, "request cancelled");
  if (result == CURLE_OK || transfer.StoppedBySink()) {
    transfer.HeadDone();  // a response without a blank line after its head, such as one cut at its end
    exchange.Head = transfer.Head();
    exchange.Ended = Outcome::Completed;
    return exchange;
  }
  std::string why = !result                      ? "transfer stopped without a result"
                    : slot->ErrorText[0] != '\0' ? std::string(slot->ErrorText)
                                                 : std::string(curl_easy_strerror(*result));
  return failed(exchange, exchange.Head ? Outcome::BodyFailed : Outcome::NoResponse, std::move(why));
}

}  // namespace

std::unique_ptr<Client> makeClient() { return std::make_unique<CurlClient>(); }

}  // namespace qm::http
