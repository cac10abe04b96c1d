// The Client on WinHTTP: the one file that knows WinHTTP, built on Windows.
//
// WinHTTP runs in its asynchronous mode: every call returns at once and its
// completion comes to a callback on WinHTTP's own threads, while the calling
// thread waits for it, for the deadline or for a stop. On a deadline or a stop
// the calling thread closes the request handle, which aborts whatever WinHTTP
// was doing, and returns without waiting for it: what WinHTTP may still write
// to (the buffer, the body of a POST) lives until WinHTTP reports the handle
// closed. Redirects are followed here, not by WinHTTP, so that they go to http
// and https addresses only and count exactly as on the other platforms.
#include <windows.h>
#include <winhttp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cwchar>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "http/client.h"
#include "http/exchange_client.h"
#include "http/head_reader.h"
#include "normalizer/url.h"

namespace qm::http {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadSize = 64 * 1024;
// Decoded bytes handed on at a time: a small compressed body cannot make a large allocation.
constexpr size_t kInflateSize = 64 * 1024;
// How long a body nobody wants is read, so that one that came with its head leaves the connection reusable.
constexpr std::chrono::milliseconds kUnwantedBodyWait{200};

std::wstring wide(std::string_view text) {
  std::optional<std::u16string> utf16 = utf8ToUtf16(text);
  if (!utf16) return {};
  return {utf16->begin(), utf16->end()};
}

std::string narrow(std::wstring_view text) {
  return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// WinHTTP's errors in words; the system's message table does not hold them.
std::string describeError(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return "the server did not answer in time";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the host name could not be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "could not connect to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection was reset or closed";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's response could not be read";
    case ERROR_WINHTTP_SECURE_FAILURE: return "the secure connection could not be made (certificate or TLS)";
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW: return "the response head is too large";
    case ERROR_WINHTTP_RESEND_REQUEST: return "the request would have to be sent again";
    case ERROR_NOT_ENOUGH_MEMORY: return "out of memory";
    default: return "WinHTTP error " + std::to_string(code);
  }
}

// One request handle's share with WinHTTP's callback: the outcome of the call
// under way and the buffers WinHTTP writes to or reads from. Made before the
// handle is opened and deleted by the callback when WinHTTP closes the handle.
struct Operation {
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Pending = false;
  DWORD Error = 0;
  DWORD Bytes = 0;
  std::array<char, kReadSize> Buffer{};
  std::string Upload;          // the body of a POST, sent from here
  bool NewConnection = false;  // WinHTTP connected for this request rather than using a kept connection

  void Begin() {
    std::lock_guard lock(Mutex);
    Pending = true;
    Error = 0;
    Bytes = 0;
  }
  void Finish(DWORD bytes, DWORD error) {
    std::lock_guard lock(Mutex);
    Pending = false;
    Bytes = bytes;
    Error = error;
    Changed.notify_all();
  }
};

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* operation = reinterpret_cast<Operation*>(context);
  if (operation == nullptr) return;  // the session and connection handles carry none
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: operation->Finish(0, 0); break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE: operation->Finish(*static_cast<DWORD*>(info), 0); break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: operation->Finish(length, 0); break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      operation->Finish(0, static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError);
      break;
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER: {
      std::lock_guard lock(operation->Mutex);
      operation->NewConnection = true;
      break;
    }
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: delete operation; break;
    default: break;
  }
}

struct HandleCloser {
  void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// How a wait for WinHTTP ended.
enum class Wait { Done, Stopped, TimedOut };

// A request handle with its Operation, driven from the calling thread.
class RequestCall {
 public:
  RequestCall(const CancelToken& cancel, Clock::time_point deadline) : cancel_(cancel), deadline_(deadline) {}
  ~RequestCall() { Close(); }
  RequestCall(const RequestCall&) = delete;
  RequestCall& operator=(const RequestCall&) = delete;

  // Opens the request on `connection`; false when WinHTTP refuses.
  bool Open(HINTERNET connection, const wchar_t* method, const std::wstring& target, bool secure) {
    auto* operation = new Operation();
    request_ = ::WinHttpOpenRequest(connection, method, target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(operation);
    if (request_ == nullptr || !::WinHttpSetOption(request_, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context))) {
      Close();
      delete operation;  // no callback knows it
      return false;
    }
    operation_ = operation;
    return true;
  }

  [[nodiscard]] HINTERNET Get() const { return request_; }
  // Brings the deadline of the calls still to come forward to `until`.
  void Shorten(Clock::time_point until) { deadline_ = std::min(deadline_, until); }
  [[nodiscard]] Operation& Op() const { return *operation_; }

  // Runs one asynchronous call (`start` answers whether WinHTTP took it) and waits for its end.
  template <typename Start>
  Wait Run(Start start) {
    operation_->Begin();
    if (!start()) {
      operation_->Finish(0, ::GetLastError());
      return Wait::Done;
    }
    std::stop_callback wake(cancel_, [this] {
      std::lock_guard lock(operation_->Mutex);
      operation_->Changed.notify_all();
    });
    std::unique_lock lock(operation_->Mutex);
    bool ended = operation_->Changed.wait_until(lock, deadline_,
                                                [this] { return !operation_->Pending || cancel_.stop_requested(); });
    if (!operation_->Pending) return Wait::Done;
    return ended ? Wait::Stopped : Wait::TimedOut;
  }

  // Aborts what is under way; the Operation goes when WinHTTP has let go of it.
  void Close() {
    if (request_ != nullptr) ::WinHttpCloseHandle(request_);
    request_ = nullptr;
    operation_ = nullptr;
  }

 private:
  const CancelToken& cancel_;
  Clock::time_point deadline_;
  HINTERNET request_ = nullptr;
  Operation* operation_ = nullptr;
};

// A header of the response as text; empty when it has none.
std::wstring queryHeader(HINTERNET request, DWORD which) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  text.resize(size / sizeof(wchar_t));
  return text;
}

// Decodes a gzip or zlib body as it arrives, in bounded pieces.
class Inflater {
 public:
  Inflater() { ready_ = ::inflateInit2(&stream_, 15 + 32) == Z_OK; }  // 32: either wrapping
  ~Inflater() {
    if (ready_) ::inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Hands the decoded bytes of `input` to `out` (false: stop); false when the data is broken.
  bool Add(std::string_view input, const std::function<bool(std::string_view)>& out, bool& stopped) {
    if (!ready_) return false;
    std::array<char, kInflateSize> piece;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = static_cast<uInt>(input.size());
    while (stream_.avail_in > 0 && !ended_) {
      stream_.next_out = reinterpret_cast<Bytef*>(piece.data());
      stream_.avail_out = static_cast<uInt>(piece.size());
      int result = ::inflate(&stream_, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END) return false;
      ended_ = result == Z_STREAM_END;
      size_t made = piece.size() - stream_.avail_out;
      if (made > 0 && !out(std::string_view(piece.data(), made))) {
        stopped = true;
        return true;
      }
    }
    return true;
  }
  [[nodiscard]] bool Ended() const { return ended_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
  bool ended_ = false;
};

// A target to connect to, taken apart.
struct Target {
  std::wstring Host;
  INTERNET_PORT Port = 0;
  std::wstring PathAndQuery;
  bool Secure = false;
};

// Only http and https addresses with a host are requested.
std::optional<Target> targetOf(const URL& url) {
  if (!isWebScheme(url.Scheme) || url.Host.empty()) return std::nullopt;
  Target target;
  target.Secure = url.Scheme == "https";
  target.Host = wide(url.HostName());
  int port = target.Secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  if (url.HasPort && !url.Port.empty()) {
    if (url.Port.size() > 5) return std::nullopt;
    port = std::stoi(url.Port);
    if (port <= 0 || port > 65535) return std::nullopt;
  }
  target.Port = static_cast<INTERNET_PORT>(port);
  std::string path = url.Path.empty() ? "/" : url.Path;
  if (url.HasQuery) path += "?" + url.Query;
  target.PathAndQuery = wide(path);
  if (target.Host.empty() || target.PathAndQuery.empty()) return std::nullopt;
  return target;
}

class WinHttpClient final : public ExchangeClient {
 public:
  ~WinHttpClient() override {
    for (HINTERNET session : {direct_, system_}) {
      if (session != nullptr) ::WinHttpCloseHandle(session);
    }
  }

 protected:
  Exchange perform(const Request& request, const Upload* upload, const CancelToken& cancel,
                   const HeadHandler& onHead) override;

 private:
  HINTERNET session(ProxyUse proxy);

  std::mutex mutex_;
  HINTERNET direct_ = nullptr;
  HINTERNET system_ = nullptr;
};

// The session for that kind of proxy use, opened on first use; it keeps the
// open connections. The system's proxy: its automatic settings where the
// system has them, else the configured default proxy.
HINTERNET WinHttpClient::session(ProxyUse proxy) {
  std::lock_guard lock(mutex_);
  HINTERNET& slot = proxy == ProxyUse::Direct ? direct_ : system_;
  if (slot != nullptr) return slot;
  auto open = [](DWORD access) {
    return ::WinHttpOpen(nullptr, access, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  };
  HINTERNET opened =
      proxy == ProxyUse::Direct ? open(WINHTTP_ACCESS_TYPE_NO_PROXY) : open(WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY);
  if (opened == nullptr && proxy == ProxyUse::System) opened = open(WINHTTP_ACCESS_TYPE_DEFAULT_PROXY);
  if (opened == nullptr) return nullptr;
  if (::WinHttpSetStatusCallback(opened, &onStatus,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES |
                                     WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    ::WinHttpCloseHandle(opened);
    return nullptr;
  }
  slot = opened;
  return slot;
}

// A redirect's target: http or https, resolved against the address it came from.
std::optional<URL> redirectTarget(const URL& from, std::string_view location) {
  Result<URL> reference = parseURLReference(location);
  if (!reference) return std::nullopt;
  URL target = resolveReference(from, std::move(*reference));
  target.HasFragment = false;
  target.Fragment.clear();
  if (!targetOf(target)) return std::nullopt;
  return target;
}

Exchange WinHttpClient::perform(const Request& request, const Upload* upload, const CancelToken& cancel,
                                const HeadHandler& onHead) {
  Exchange exchange;
  const Clock::time_point deadline = Clock::now() + request.Timeout;
  // WinHTTP's own limits per step stay beyond the whole exchange's deadline, which is kept here.
  const int stepMillis = static_cast<int>(std::min<int64_t>(request.Timeout.count() + 1000, INT32_MAX));

  Result<URL> parsed = parseURLReference(request.URL);
  if (!parsed || !targetOf(*parsed)) return failed(exchange, Outcome::NoResponse, "not an http or https address");
  URL url = std::move(*parsed);
  url.HasFragment = false;
  url.Fragment.clear();
  HINTERNET sessionHandle = session(request.Proxy);
  if (sessionHandle == nullptr) return failed(exchange, Outcome::NoResponse, "could not open an HTTP session");

  bool post = upload != nullptr;
  HeadReader reader(request.FollowRedirects);
  std::string currentURL = request.URL;
  bool resent = false;
  for (int redirects = 0;; ++redirects) {
    Target target = *targetOf(url);
    Handle connection(::WinHttpConnect(sessionHandle, target.Host.c_str(), target.Port, 0));
    if (!connection) return failed(exchange, Outcome::NoResponse, describeError(::GetLastError()));
    RequestCall call(cancel, deadline);
    if (!call.Open(connection.get(), post ? L"POST" : L"GET", target.PathAndQuery, target.Secure)) {
      return failed(exchange, Outcome::NoResponse, "could not set up the request");
    }
    HINTERNET handle = call.Get();
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
    std::wstring headers;
    if (!request.UserAgent.empty()) headers += L"User-Agent: " + wide(request.UserAgent) + L"\r\n";
    if (request.AcceptGzip && !post) headers += L"Accept-Encoding: gzip\r\n";
    if (post) headers += L"Content-Type: " + wide(upload->ContentType) + L"\r\n";
    if (post) call.Op().Upload = upload->Body;
    if (!::WinHttpSetOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof(features)) ||
        !::WinHttpSetTimeouts(handle, stepMillis, stepMillis, stepMillis, stepMillis) ||
        (!headers.empty() && !::WinHttpAddRequestHeaders(handle, headers.c_str(), static_cast<DWORD>(-1L),
                                                         WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))) {
      return failed(exchange, Outcome::NoResponse, "could not set up the request");
    }

    Operation& op = call.Op();
    auto waited = [&](Wait wait, bool headCame) -> std::optional<Exchange> {
      Outcome broken = headCame ? Outcome::BodyFailed : Outcome::NoResponse;
      if (wait == Wait::Stopped) return failed(exchange, Outcome::Cancelled, "request cancelled");
      if (wait == Wait::TimedOut) return failed(exchange, broken, "the exchange took longer than its time limit");
      if (op.Error != 0) return failed(exchange, broken, describeError(op.Error));
      return std::nullopt;
    };
    Wait sent = call.Run([&] {
      auto size = static_cast<DWORD>(op.Upload.size());
      void* body = op.Upload.empty() ? WINHTTP_NO_REQUEST_DATA : op.Upload.data();
      return ::WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, size, size,
                                  reinterpret_cast<DWORD_PTR>(&op)) != FALSE;
    });
    if (auto failed = waited(sent, false)) return *failed;
    Wait received = call.Run([&] { return ::WinHttpReceiveResponse(handle, nullptr) != FALSE; });
    if (auto failed = waited(received, false)) {
      // A kept connection may hold bytes the server sent beyond its last response, or be closing: a GET
      // whose response could not be read on one is sent once more, as browsers do; WinHTTP has closed the
      // broken connection by then, so the next request connects anew.
      bool unreadable = op.Error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE || op.Error == ERROR_WINHTTP_CONNECTION_ERROR;
      bool keptConnection = false;
      {
        std::lock_guard lock(op.Mutex);
        keptConnection = !op.NewConnection;
      }
      if (received != Wait::Done || !unreadable || !keptConnection || post || resent) return *failed;
      resent = true;
      --redirects;
      continue;
    }

    // The head, line by line as the other platforms see it.
    std::string head = narrow(queryHeader(handle, WINHTTP_QUERY_RAW_HEADERS_CRLF));
    bool final = false;
    for (size_t start = 0; start < head.size() && !final;) {
      size_t end = head.find("\r\n", start);
      if (end == std::string::npos) end = head.size();
      final = reader.Add(std::string_view(head).substr(start, end - start));
      start = end + 2;
    }
    if (!final) final = reader.Add("");
    if (!final) {
      // A redirect to follow: its body is left unread and its connection closed.
      if (redirects >= request.MaxRedirects) return failed(exchange, Outcome::NoResponse, "too many redirects");
      std::optional<URL> next = redirectTarget(url, reader.Head().Location);
      if (!next) return failed(exchange, Outcome::NoResponse, "redirect to an address that is not http or https");
      int64_t status = reader.Head().Status;
      if (status == 301 || status == 302 || status == 303) post = false;  // a POST becomes a GET
      url = std::move(*next);
      currentURL = serialize(url);
      reader = HeadReader(request.FollowRedirects);
      continue;
    }

    exchange.Head = reader.Head();
    exchange.Head->FinalURL = request.FollowRedirects ? currentURL : request.URL;
    BodySink sink = onHead ? onHead(*exchange.Head) : BodySink{};
    std::wstring encoding = queryHeader(handle, WINHTTP_QUERY_CONTENT_ENCODING);
    std::optional<Inflater> inflater;
    if (request.AcceptGzip && !post &&
        (_wcsicmp(encoding.c_str(), L"gzip") == 0 || _wcsicmp(encoding.c_str(), L"deflate") == 0)) {
      inflater.emplace();
    }
    std::optional<uint64_t> announced;
    if (std::wstring length = queryHeader(handle, WINHTTP_QUERY_CONTENT_LENGTH); !length.empty()) {
      announced = std::wcstoull(length.c_str(), nullptr, 10);
    }
    uint64_t bodyBytes = 0;
    // A body nobody wants is read and dropped only while it comes at once: a response that came whole keeps
    // its connection; otherwise the handle is closed with the body unread, and its connection with it.
    const bool unwanted = wantsNoBody(sink);
    if (unwanted) call.Shorten(Clock::now() + kUnwantedBodyWait);
    auto unwantedEnds = [&](Wait wait) {
      return unwanted && (wait == Wait::TimedOut || (wait == Wait::Done && op.Error != 0));
    };
    bool stopped = false;
    auto deliver = [&](std::string_view bytes) {
      if (!unwanted && sink && !sink(bytes)) stopped = true;
      return !stopped;
    };
    while (!stopped) {
      // Asks what has come first: a read for more than that waits to fill its buffer.
      Wait came = call.Run([&] { return ::WinHttpQueryDataAvailable(handle, nullptr) != FALSE; });
      if (unwantedEnds(came)) break;
      if (auto failed = waited(came, true)) return *failed;
      if (op.Bytes == 0) break;
      auto wanted = static_cast<DWORD>(std::min<size_t>(op.Bytes, op.Buffer.size()));
      Wait read = call.Run([&] { return ::WinHttpReadData(handle, op.Buffer.data(), wanted, nullptr) != FALSE; });
      if (unwantedEnds(read)) break;
      if (auto failed = waited(read, true)) return *failed;
      if (op.Bytes == 0) break;
      bodyBytes += op.Bytes;
      std::string_view bytes(op.Buffer.data(), op.Bytes);
      if (inflater) {
        if (!inflater->Add(bytes, deliver, stopped))
          return failed(exchange, Outcome::BodyFailed, "the body could not be decoded");
      } else {
        deliver(bytes);
      }
    }
    if (!stopped && !unwanted && announced && bodyBytes < *announced) {
      return failed(exchange, Outcome::BodyFailed, "the connection closed before the end of the body");
    }
    exchange.Ended = Outcome::Completed;
    return exchange;
  }
}

}  // namespace

std::unique_ptr<Client> makeClient() { return std::make_unique<WinHttpClient>(); }

}  // namespace qm::http
