#include "checker/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "base/text.h"

namespace qm {
namespace {

constexpr const char* kUserAgent = "Quillmarsh/1.0";
// How long one wait for socket activity may last before the loop looks again;
// cancellation wakes it earlier.
constexpr int kPollMillis = 1000;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) std::abort();
  });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// "HTTP/1.1 301 Moved" or "HTTP/2 200": the three digits after the first blank.
int64_t statusOfLine(std::string_view line) {
  size_t blank = line.find(' ');
  if (blank == std::string_view::npos || line.size() < blank + 4) return 0;
  int64_t code = 0;
  for (char c : line.substr(blank + 1, 3)) {
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

// The state of one request while libcurl drives it.
struct Transfer {
  const HeadHandler* OnHead = nullptr;
  qm::Exchange Exchange;
  BodyConsumer Body;
  // Of the response currently arriving; 1xx responses come before the final one.
  int64_t Status = 0;
  std::optional<std::string> ContentType;
  std::optional<std::string> Location;

  void HeaderLine(std::string_view line) {
    if (Exchange.HeadReceived) return;  // trailers of a chunked body
    if (line.starts_with("HTTP/")) {
      Status = statusOfLine(line);
      ContentType.reset();
      Location.reset();
      return;
    }
    line = trimmed(line);
    if (line.empty()) {
      if (Status >= 200) HeadDone();
      return;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string name = toLowerAscii(trimmed(line.substr(0, colon)));
    std::string_view value = trimmed(line.substr(colon + 1));
    if (name == "content-type" && !ContentType) ContentType = std::string(value);
    if (name == "location" && !Location) Location = std::string(value);
  }

  void HeadDone() {
    Exchange.HeadReceived = true;
    Exchange.Head.StatusCode = Status;
    Exchange.Head.ContentType = ContentType.value_or("");
    Exchange.Location = Location.value_or("");
    Body = (*OnHead)(Exchange.Head);
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->HeaderLine(std::string_view(data, size * count));
    return size * count;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->Body) transfer->Body(std::string_view(data, size * count));
    return size * count;
  }
};

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// One easy handle driven through its own multi handle: the multi handle keeps
// the connection cache and can be woken from another thread to cancel.
struct Slot {
  std::unique_ptr<CURLM, MultiDeleter> Multi{curl_multi_init()};
  std::unique_ptr<CURL, EasyDeleter> Easy{curl_easy_init()};

  // The settings that never change between requests.
  bool Configure() {
    if (!Multi || !Easy) return false;
    CURL* e = Easy.get();
    bool ok = curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
              // An empty proxy also ignores the proxy environment variables.
              curl_easy_setopt(e, CURLOPT_PROXY, "") == CURLE_OK &&
              // Ask for gzip and decode it, so that pages are tokenised as HTML.
              curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip") == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS)) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody) == CURLE_OK;
    return ok;
  }
};

std::optional<CURLcode> finishedResult(CURLM* multi) {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) return message->data.result;
  }
  return std::nullopt;
}

}  // namespace

class HttpClient::SlotPool {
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
    Slot* Get() const { return slot_.get(); }

   private:
    SlotPool& pool_;
    std::unique_ptr<Slot> slot_;
  };

  // The slot used last (its connections are the warmest), or a new one.
  Lease Borrow() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<Slot> slot = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(slot));
      }
    }
    auto slot = std::make_unique<Slot>();
    if (!slot->Configure()) slot.reset();
    return Lease(*this, std::move(slot));
  }

 private:
  void giveBack(std::unique_ptr<Slot> slot) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(slot));
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<Slot>> idle_;
};

HttpClient::HttpClient() : pool_((initCurlOnce(), std::make_unique<SlotPool>())) {}

HttpClient::~HttpClient() = default;

Exchange HttpClient::Get(const CancelToken& cancel, const std::string& url, std::chrono::milliseconds timeout,
                         const HeadHandler& onHead) {
  Transfer transfer;
  transfer.OnHead = &onHead;
  transfer.Exchange.Head.FinalURL = url;
  auto fail = [&](std::string why) {
    transfer.Exchange.Failure = std::move(why);
    return transfer.Exchange;
  };

  SlotPool::Lease lease = pool_->Borrow();
  Slot* slot = lease.Get();
  if (slot == nullptr) return fail("could not create a transfer handle");
  CURL* easy = slot->Easy.get();
  CURLM* multi = slot->Multi.get();
  long timeoutMillis = std::max<long>(1, static_cast<long>(timeout.count()));
  if (curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMillis) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) != CURLE_OK) {
    return fail("could not set up the request");
  }
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return fail("could not start the request");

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

  if (cancel.stop_requested() && !result) {
    transfer.Exchange.Cancelled = true;
    return fail("request cancelled");
  }
  if (!result) return fail("transfer stopped without a result");
  if (*result != CURLE_OK) return fail(curl_easy_strerror(*result));
  return transfer.Exchange;
}

}  // namespace qm
