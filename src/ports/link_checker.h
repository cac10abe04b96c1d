#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/error.h"
#include "model/check_result.h"
#include "model/page_links.h"
#include "model/profile.h"

namespace qm::ports {

// The links of a checked page with their link texts.
using PageLinks = qm::PageLinks;

// What checking one URL gives: the result to record and, for an "ok" HTML
// page, the links on it (those found so far when the body broke off).
struct CheckOutcome {
  CheckResult Result;
  PageLinks Links;
  int64_t RedirectStatus = 0;  // of the first response when the check followed a redirect
};

// How many links of a checked page the engine can take. The checker collects
// no more than that and stops reading the page once both lists are full; a
// page whose links are not wanted is not parsed at all.
struct LinkWants {
  size_t Links = 0;              // a href
  size_t ResourceLinks = 0;      // img src, link href, script src
  bool OnExternalPages = false;  // also of pages outside the profile's hosts
};

// Every link of every "ok" HTML page.
inline constexpr LinkWants kEveryLink{.Links = SIZE_MAX, .ResourceLinks = SIZE_MAX, .OnExternalPages = true};

class LinkChecker {
 public:
  virtual ~LinkChecker() = default;
  // Checks one URL. Request failures come back as "timeout" results, not errors.
  virtual Result<CheckOutcome> Get(const CancelToken& run, const std::string& url, const Profile& profile,
                                   const LinkWants& wants) = 0;
};

}  // namespace qm::ports
