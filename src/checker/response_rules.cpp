/*
 * Maps a response's status to a label and detail. Decides whether the response is HTML from its
 * Content-Type or, failing that, from its URL's path, and picks the URL type from those two flags.
 */
#include "checker/response_rules.h"

#include "base/text.h"
#include "checker/media_type.h"
#include "normalizer/url_scope.h"

namespace qm {
namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Extension-less paths (a trailing "/" included) are pages; otherwise only .html and .htm.
bool pathLooksLikePage(const std::string& url) {
  Result<ports::TargetURL> target = parseTargetURL(url);
  std::string path = target ? toLowerAscii(target->DecodedPath()) : std::string();
  // With no '/' in the path, including a URL that does not parse, rfind gives npos and the +1
  // wraps to 0, so the whole path is the segment; an empty path thus counts as a page.
  std::string_view lastSegment = std::string_view(path).substr(path.rfind('/') + 1);
  if (lastSegment.find('.') == std::string_view::npos) return true;
  return endsWith(path, ".html") || endsWith(path, ".htm");
}

}  // namespace

StatusVerdict classifyStatus(int64_t statusCode) {
  std::string code = std::to_string(statusCode);
  if (statusCode == 403 || statusCode == 429) return {kLabelBlocked, "blocked (" + code + ")"};
  if (statusCode == 404 || statusCode == 410) return {kLabel404, code};
  if (statusCode >= 500) return {kLabel5xx, code};
  // 3xx codes get the 5xx label with a redirect_limit detail.
  if (statusCode >= 300 && statusCode <= 399) return {kLabel5xx, "redirect_limit (" + code + ")"};
  return {kLabelOK, code};
}

bool isHTMLResponse(const ResponseHead& response) {
  if (!response.ContentType.empty()) {
    if (auto media = parseMediaType(response.ContentType)) return media->Essence().starts_with("text/html");
  }
  return pathLooksLikePage(response.FinalURL);
}

std::string urlTypeFor(bool html, bool internal) {
  if (html) return internal ? kInternalHTML : kExternalHTML;
  return internal ? kInternalResource : kExternalResource;
}

}  // namespace qm
