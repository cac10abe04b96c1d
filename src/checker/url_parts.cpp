#include "checker/url_parts.h"

#include <curl/curl.h>

#include <memory>

#include "base/text.h"
#include "normalizer/url.h"

namespace qm {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlStringDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// Any scheme parses: the host rule applies to whatever URL it is given.
constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME;

UrlHandle parse(std::string_view url) {
  UrlHandle handle(curl_url());
  if (!handle) return nullptr;
  if (curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), kParseFlags) != CURLUE_OK) return nullptr;
  return handle;
}

std::optional<std::string> part(const UrlHandle& handle, CURLUPart which, unsigned flags) {
  char* raw = nullptr;
  if (curl_url_get(handle.get(), which, &raw, flags) != CURLUE_OK) return std::nullopt;
  std::unique_ptr<char, CurlStringDeleter> owned(raw);
  return std::string(raw);
}

}  // namespace

std::string escapeLooseCharacters(std::string_view url) {
  static constexpr std::string_view kLoose = " \"<>\\^`{|}";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    if (kLoose.find(c) == std::string_view::npos) {
      out.push_back(c);
      continue;
    }
    auto byte = static_cast<unsigned char>(c);
    out += {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
  }
  return out;
}

std::optional<std::string> resolveReference(std::string_view base, std::string_view reference) {
  UrlHandle handle = parse(base);
  if (!handle) return std::nullopt;
  if (curl_url_set(handle.get(), CURLUPART_URL, escapeLooseCharacters(reference).c_str(), kParseFlags) != CURLUE_OK) {
    return std::nullopt;
  }
  return part(handle, CURLUPART_URL, 0);
}

// The host as written (the same parse the crawl engine uses), not as libcurl
// would rewrite it: "127.1" must not count as "127.0.0.1".
std::optional<std::string> hostOf(std::string_view url) {
  Result<URL> parsed = parseURLReference(url);
  if (!parsed || !parsed->HasAuthority) return std::nullopt;
  return toLowerAscii(parsed->HostName());
}

std::optional<std::string> pathOf(std::string_view url) {
  UrlHandle handle = parse(url);
  if (!handle) return std::nullopt;
  if (auto decoded = part(handle, CURLUPART_PATH, CURLU_URLDECODE)) return decoded;
  return part(handle, CURLUPART_PATH, 0);
}

}  // namespace qm
