/*
 * Streams a file over HTTP into the caller's sink, cutting the body at a byte limit and noting
 * whether it was cut.
 */
#include "site/site_file.h"

namespace qm {

SiteFileDownload downloadSiteFile(const std::string& url, std::chrono::milliseconds timeout, size_t maxBytes,
                                  const CancelToken& cancel, const http::BodySink& sink) {
  SiteFileDownload download;
  size_t received = 0;
  http::Request request{
      .URL = url, .Timeout = timeout, .FollowRedirects = true, .MaxRedirects = 10, .Proxy = http::ProxyUse::System};
  download.Exchange = http::makeClient()->Get(request, cancel, [&](const http::ResponseHead& head) -> http::BodySink {
    if (head.Status != 200) return http::stopReading();
    return [&](std::string_view chunk) {
      // received never passes maxBytes, so this cannot wrap: 100 allowed, 90 received, a 30-byte
      // chunk passes 10 bytes on and stops reading.
      download.TooLarge = chunk.size() > maxBytes - received;
      if (download.TooLarge) chunk = chunk.substr(0, maxBytes - received);
      received += chunk.size();
      return sink(chunk) && !download.TooLarge;
    };
  });
  return download;
}

}  // namespace qm
