/*
 * Checks one URL over HTTP. Get runs up to retries + 1 attempts of DoGet, and each attempt follows
 * redirects on one shared deadline. For each response DoGet hands the client a body sink chosen
 * from its head: stop at once for a followed redirect, tokenise for wanted links, or drain. The
 * first attempt that yields a response becomes a CheckResult through classifyStatus and
 * urlTypeFor. If no attempt yields one, or the run is cancelled, the result is a timeout.
 */
#include "checker/http_checker.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "checker/page_encoding.h"
#include "checker/url_parts.h"
#include "normalizer/url_scope.h"

namespace qm {
namespace {

// Larger settings wait as good as forever; the cap keeps deadline arithmetic in range.
constexpr int64_t kLongestAttemptSeconds = int64_t{365} * 24 * 3600;

// The product's header on every check.
constexpr const char* kUserAgent = "Quillmarsh/1.0";

// Only these five codes with a non-empty Location are followed. A 300, 304 or 305, or a 302
// without Location, ends the chain as the result.
bool isFollowedRedirect(const http::ResponseHead& head) {
  switch (head.Status) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308: return !head.Location.empty();
    default: return false;
  }
}

ResponseHead checkedHead(const http::ResponseHead& head) {
  return {.FinalURL = head.FinalURL, .StatusCode = head.Status, .ContentType = head.ContentType};
}

// Every failed check takes this shape: status 0, the target as final URL, no links and an empty
// URL type.
ports::CheckOutcome timeoutOutcome(const std::string& url) {
  ports::CheckOutcome outcome;
  CheckResult& result = outcome.Result;
  result.TargetURL = url;
  result.FinalURL = url;
  result.StatusCode = 0;
  result.Result = kLabelTimeout;
  result.ResultDetail = kLabelTimeout;
  return outcome;
}

// Links are collected only when some are wanted, the status classifies as "ok" and the response is
// HTML. The final URL's host must also be on allowHosts, unless external pages are wanted too.
bool linksWanted(const ResponseHead& head, const ports::LinkWants& wants, const TextList& allowHosts) {
  if (wants.Links == 0 && wants.ResourceLinks == 0) return false;
  if (classifyStatus(head.StatusCode).Result != kLabelOK || !isHTMLResponse(head)) return false;
  if (wants.OnExternalPages) return true;
  Result<ports::TargetURL> page = parseTargetURL(head.FinalURL);
  return page && ports::isInternalHost(*page, allowHosts);
}

// The links of a page in a legacy encoding, in the form browsers request them, and their texts in UTF-8.
PageLinks linksAsRequested(PageLinks links, TextEncoding encoding) {
  if (encoding == TextEncoding::UTF8) return links;
  for (auto* list : {&links.Links, &links.ResourceLinks}) {
    for (std::string& link : *list) link = linkAsRequested(link, encoding);
  }
  for (std::string& text : links.LinkTexts) text = decodeToUtf8(text, encoding);
  return links;
}

// Reads and drops up to `limit` bytes of a body, then stops reading it.
http::BodySink drainUpTo(size_t limit) {
  // The first chunk that takes the total past limit returns false. With a limit of 1 MiB, chunks
  // of 600 KiB and 600 KiB give true and then false.
  return [limit, drained = size_t{0}](std::string_view chunk) mutable {
    drained += chunk.size();
    return drained <= limit;
  };
}

}  // namespace

Result<ports::CheckOutcome> HTTPChecker::Get(const CancelToken& run, const std::string& url, const Profile& profile,
                                             const ports::LinkWants& wants) {
  std::chrono::milliseconds deadline =
      std::chrono::seconds(std::min(effectiveTimeoutSeconds(profile.Request), kLongestAttemptSeconds));
  const int64_t retries = effectiveRetries(profile.Request);
  // retries + 1 would overflow at the int64 maximum, so that setting is used as the count itself;
  // either way the loop ends at the first response.
  const int64_t attempts = retries < std::numeric_limits<int64_t>::max() ? retries + 1 : retries;

  std::optional<CheckedResponse> response;
  for (int64_t attempt = 0; attempt < attempts && !response; ++attempt) {
    // Checked before every attempt, so a run cancelled before the call sends no request, and one
    // cancelled during a body gets no retry.
    if (run.stop_requested()) return timeoutOutcome(url);
    // Any error from DoGet only moves on to the next attempt; the error itself is dropped.
    if (auto got = DoGet(run, url, deadline, wants, profile.Crawl.AllowHosts)) response = std::move(*got);
  }
  if (!response) return timeoutOutcome(url);

  CheckResult result;
  result.TargetURL = url;
  result.FinalURL = response->Head.FinalURL;
  result.StatusCode = response->Head.StatusCode;
  StatusVerdict verdict = classifyStatus(result.StatusCode);
  result.Result = verdict.Result;
  result.ResultDetail = verdict.ResultDetail;
  Result<ports::TargetURL> reached = parseTargetURL(result.FinalURL);
  // Whether a page is internal is judged on the URL reached after redirects, not on the target.
  result.URLType =
      urlTypeFor(isHTMLResponse(response->Head), reached && ports::isInternalHost(*reached, profile.Crawl.AllowHosts));
  return ports::CheckOutcome{
      .Result = std::move(result), .Links = std::move(response->Links), .RedirectStatus = response->RedirectStatus};
}

Result<CheckedResponse> HTTPChecker::DoGet(const CancelToken& run, const std::string& url,
                                           std::chrono::milliseconds deadline, const ports::LinkWants& wants,
                                           const TextList& allowHosts) {
  // One expiry covers the whole chain, so each hop is sent with only the time the earlier hops
  // left.
  auto expiry = std::chrono::steady_clock::now() + deadline;
  // A listed address may hold blanks and the like, which the HTTP client refuses as they stand.
  std::string requestURL = escapeLooseCharacters(url);
  int64_t redirectStatus = 0;
  for (int request = 1;; ++request) {
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(expiry - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) return std::unexpected(Error("deadline expired before " + requestURL));

    // Only the body of an "ok" HTML page whose links are wanted is tokenised, and only until they are found.
    std::unique_ptr<PageLinkExtractor> extractor;
    std::optional<PageEncodingSniffer> encoding;
    // The sink refers to this iteration's extractor and encoding, so it must not be used after
    // client_->Get returns.
    auto onHead = [&](const http::ResponseHead& head) -> http::BodySink {
      // A redirect's body is of no use: it is not waited for.
      if (isFollowedRedirect(head)) return http::stopReading();
      if (!linksWanted(checkedHead(head), wants, allowHosts)) return drainUpTo(kMaxDrainedBody);
      extractor = std::make_unique<PageLinkExtractor>(wants.Links, wants.ResourceLinks);
      encoding.emplace(head.ContentType);
      return [&extractor, &encoding, expiry](std::string_view chunk) {
        encoding->Feed(chunk);
        extractor->Feed(chunk);
        // Returning false stops the body once every wanted link is found or the deadline has
        // passed; the links found so far are kept.
        return !extractor->Full() && std::chrono::steady_clock::now() < expiry;
      };
    };
    http::Request hop{.URL = requestURL, .Timeout = remaining, .UserAgent = kUserAgent, .AcceptGzip = true};
    http::Exchange exchange = client_->Get(hop, run, onHead);
    if (exchange.Ended == http::Outcome::Cancelled) return std::unexpected(Error("request cancelled"));
    if (!exchange.Head) return std::unexpected(Error(exchange.Failure));

    if (isFollowedRedirect(*exchange.Head)) {
      // The Location is resolved against the URL just requested. An unusable one fails the
      // attempt, even on the last allowed request.
      std::optional<std::string> next = resolveRedirect(requestURL, exchange.Head->Location);
      if (!next) return std::unexpected(Error("unusable redirect location \"" + exchange.Head->Location + "\""));
      // On request kMaxRequestsPerChain the redirect is not followed, and its own response is
      // returned as final.
      if (request < kMaxRequestsPerChain) {
        if (redirectStatus == 0) redirectStatus = exchange.Head->Status;
        requestURL = std::move(*next);
        continue;
      }
    }
    CheckedResponse response{.Head = checkedHead(*exchange.Head), .Links = {}, .RedirectStatus = redirectStatus};
    // onHead sets extractor and encoding together, so encoding is present whenever extractor is.
    if (extractor) response.Links = linksAsRequested(extractor->Finish(), encoding->Encoding());
    return response;
  }
}

}  // namespace qm
