#include "checker/response_rules.h"

#include <algorithm>

#include "base/text.h"
#include "checker/media_type.h"
#include "checker/url_parts.h"

namespace qm {
namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Extension-less paths (a trailing "/" included) are pages; otherwise only .html and .htm.
bool pathLooksLikePage(const std::string& url) {
  std::string path = toLowerAscii(pathOf(url).value_or(""));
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
  if (statusCode >= 300 && statusCode <= 399) return {kLabel5xx, "redirect_limit (" + code + ")"};
  return {kLabelOK, code};
}

bool isHTMLResponse(const ResponseHead& response) {
  if (!response.ContentType.empty()) {
    if (auto media = parseMediaType(response.ContentType)) return media->Essence().starts_with("text/html");
  }
  return pathLooksLikePage(response.FinalURL);
}

bool isInternalHost(std::string_view url, const TextList& hosts) {
  auto host = hostOf(url);
  if (!host) return false;
  return std::ranges::any_of(hosts, [&](const std::string& entry) { return toLowerAscii(entry) == *host; });
}

std::string urlTypeFor(bool html, bool internal) {
  if (html) return internal ? kInternalHTML : kExternalHTML;
  return internal ? kInternalResource : kExternalResource;
}

}  // namespace qm
