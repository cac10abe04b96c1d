#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/cancel.h"
#include "base/error.h"
#include "checker/response_rules.h"
#include "html/page_links.h"
#include "http/client.h"
#include "model/check_result.h"
#include "model/profile.h"
#include "ports/link_checker.h"

namespace qm {

// The response that a check ends on, after redirects, with the links of its
// body when it is an "ok" HTML page (those found so far when the body broke off).
struct CheckedResponse {
  ResponseHead Head;
  PageLinks Links;
  int64_t RedirectStatus = 0;  // of the first response when a redirect was followed
};

// Checks one target URL: one GET with retries, redirects followed up to the
// limit, the response turned into a label and a type, and the links of a good
// HTML page listed. Made once and shared by every run; safe for concurrent use.
class HTTPChecker : public ports::LinkChecker {
 public:
  // Four redirects are followed; the response to the fifth request is final.
  static constexpr int kMaxRequestsPerChain = 5;

  // Never an error: every failure is a "timeout" result.
  Result<ports::CheckOutcome> Get(const CancelToken& run, const std::string& url, const Profile& profile,
                                  const ports::LinkWants& wants) override;

  // One attempt: the request and its redirects, all within `deadline`. The
  // final body is parsed for the links wanted (pages on `allowHosts` only,
  // unless wanted of external pages too) until they are all found; any other
  // body is drained up to kMaxDrainedBody, but a redirect's is not waited for. Fails when no usable response
  // arrived, when a redirect points somewhere unusable or when `run` is cancelled.
  Result<CheckedResponse> DoGet(const CancelToken& run, const std::string& url, std::chrono::milliseconds deadline,
                                const ports::LinkWants& wants, const TextList& allowHosts);

  // A body nobody reads is drained up to this size, so that a short one leaves
  // the connection open for the next check; a longer one closes it.
  static constexpr size_t kMaxDrainedBody = 1 << 20;

 private:
  // One client for every check, so that checks one after another reuse its connections.
  std::unique_ptr<http::Client> client_ = http::makeClient();
};

}  // namespace qm
