/*
 * Runs one HTTP GET through libcurl and streams the body to a caller's sink, while working out
 * whether any failure happened before or during the final response. onHeader reads every header
 * line of every response in the redirect chain: it records the latest status and whether that
 * response carries a Location, and it marks the final headers as done at the blank line. onBody
 * forwards each chunk and records when the sink stops reading, and onProgress polls the cancel
 * token. The three callbacks share one Transfer through curl's user pointers, and plainGet reads
 * it after curl_easy_perform to sort out the outcome.
 */
#include "engine/plain_get.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include "base/text.h"

namespace qm {
namespace {

// State for a single perform, living on plainGet's stack; the callbacks may only run inside
// curl_easy_perform, while it exists.
struct Transfer {
  const CancelToken* Cancel = nullptr;
  const BodySink* Sink = nullptr;
  long Status = 0;           // of the response whose headers came last
  bool HasLocation = false;  // that response names a redirect target
  // Set at the end of the headers of a response that is neither 1xx nor a followed redirect, or by
  // any body byte; this separates a failure during the body from one before any response.
  bool FinalHeadersDone = false;
  // Lets plainGet report the write error caused by the sink's refusal as a success.
  bool StoppedBySink = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    size_t blank = line.find(' ');
    // The status is the number after the first space, so "HTTP/1.1 301 Moved" gives 301; a status
    // line without a space gives 0.
    transfer->Status = blank == std::string_view::npos ? 0 : std::strtol(line.data() + blank + 1, nullptr, 10);
    // Each response has its own headers, so a Location seen earlier must not mark this one as a
    // redirect.
    transfer->HasLocation = false;
  } else if (toLowerAscii(line.substr(0, 9)) == "location:") {
    // Only the first 9 bytes are lowered, so the header name matches in any letter case.
    transfer->HasLocation = true;
  } else if (line == "\r\n" || line == "\n") {
    // A blank line ends a header block; a 1xx, or a 3xx with a Location, is followed by another
    // response and so is not final, but a 3xx without one is.
    bool interim = transfer->Status >= 100 && transfer->Status < 200;
    bool redirect = transfer->Status >= 300 && transfer->Status < 400 && transfer->HasLocation;
    if (!interim && !redirect) transfer->FinalHeadersDone = true;
  }
  // Any other count makes curl abort the transfer.
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // Body bytes prove the final response has begun, even if the end of its headers went unseen.
  transfer->FinalHeadersDone = true;
  if (!(*transfer->Sink)(transfer->Status, std::string_view(data, size * count))) {
    transfer->StoppedBySink = true;
    // Returning less than the given size makes curl stop with a write error.
    return 0;
  }
  return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  // A nonzero answer aborts with CURLE_ABORTED_BY_CALLBACK; curl calls this periodically, so a
  // cancel is noticed even while no data arrives.
  return transfer->Cancel->stop_requested() ? 1 : 0;
}

// Frees the easy handle on every return path of plainGet.
struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

PlainGetOutcome plainGet(const std::string& url, const PlainGetOptions& options, const CancelToken& cancel,
                         const BodySink& sink) {
  PlainGetOutcome outcome;
  // A token that is already stopped fails before any handle or connection exists, so no request is
  // sent.
  if (cancel.stop_requested()) {
    outcome.Failure = Error("request cancelled");
    return outcome;
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    outcome.Failure = Error("cannot create an HTTP client");
    return outcome;
  }
  Transfer transfer{.Cancel = &cancel, .Sink = &sink};
  // curl writes its message here on failure; the zero fill makes an empty first byte mean that no
  // message was written.
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  // Keeps curl from using signals, which is needed when several threads run transfers.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, options.MaxRedirects);
  // Only web addresses: a listed "file:" or other scheme is never read.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Converts seconds to milliseconds, so the default 30 becomes 30000; this bounds the whole
  // exchange, redirects included.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.Timeout.count() * 1000));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  // The progress callback is only called while NOPROGRESS is 0.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

  CURLcode code = curl_easy_perform(handle);
  // A stop by the sink ends the perform as a write error, yet it counts as a success carrying the
  // final status.
  if (code == CURLE_OK || transfer.StoppedBySink) {
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.Status);
    return outcome;
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    outcome.Failure = Error("request cancelled");
  } else {
    // The buffer's detailed text is preferred over the generic text for the code.
    outcome.Failure = Error(errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
  }
  // The status comes from Transfer only when the final response had begun; otherwise it stays 0.
  if (transfer.FinalHeadersDone) {
    outcome.FailedInBody = true;
    outcome.Status = transfer.Status;
  }
  return outcome;
}

}  // namespace qm
