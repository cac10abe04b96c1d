#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/cancel.h"
#include "http/client.h"

namespace qm {

// What an editor may write before the first line of a UTF-8 robots.txt or text sitemap.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// How the download of a robots.txt file or a sitemap ended.
struct SiteFileDownload {
  http::Exchange Exchange;
  bool TooLarge = false;  // the body went on past the size limit; its rest was not read
};

// Downloads a file that a site publishes for crawlers: a client of its own, redirects followed
// (http and https, at most 10), the system's proxy, no header of the product's own, the whole
// exchange within `timeout`. Only a 200 response's body reaches `sink`, and no more than
// `maxBytes` of it; `sink` answers false to stop reading. Cancelling `cancel` aborts the transfer.
[[nodiscard]] SiteFileDownload downloadSiteFile(const std::string& url, std::chrono::milliseconds timeout,
                                                size_t maxBytes, const CancelToken& cancel, const http::BodySink& sink);

}  // namespace qm
