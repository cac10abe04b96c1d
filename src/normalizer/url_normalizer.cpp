#include "normalizer/url_normalizer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "normalizer/percent_encoding.h"
#include "normalizer/quote.h"
#include "normalizer/url.h"
#include "normalizer/url_scope.h"

namespace qm {
namespace {

struct QueryPair {
  std::string Key;
  std::string Value;
};

bool listHas(const TextList& list, std::string_view key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

bool keepsKey(const ExcludeConfig& exclude, std::string_view key) {
  if (listHas(exclude.RemoveQueryKeys, key)) return false;
  return exclude.KeepQueryKeys.empty() || listHas(exclude.KeepQueryKeys, key);
}

// Rewrites the query as form data holding only the keys the profile keeps:
// keys in byte order, the values of one key in their original order.
void applyQueryRules(URL& url, const ExcludeConfig& exclude) {
  std::vector<QueryPair> kept;
  std::string_view rest = url.Query;
  while (!rest.empty()) {
    const size_t amp = std::min(rest.find('&'), rest.size());
    const std::string_view pair = rest.substr(0, amp);
    rest.remove_prefix(std::min(amp + 1, rest.size()));
    if (pair.empty()) continue;
    const size_t equals = std::min(pair.find('='), pair.size());
    auto key = formDecode(pair.substr(0, equals));
    auto value = formDecode(pair.substr(std::min(equals + 1, pair.size())));
    if (!key || !value) continue;  // a malformed pair is dropped
    if (keepsKey(exclude, *key)) kept.push_back({std::move(*key), std::move(*value)});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const QueryPair& a, const QueryPair& b) { return a.Key < b.Key; });

  url.Query.clear();
  url.HasQuery = !kept.empty();
  for (const QueryPair& pair : kept) {
    if (&pair != &kept.front()) url.Query += '&';
    appendFormEncoded(url.Query, pair.Key);
    url.Query += '=';
    appendFormEncoded(url.Query, pair.Value);
  }
}

// "/" stays; any other path loses all its trailing slashes.
void stripTrailingSlashes(std::string& path) {
  if (path == "/") return;
  while (path.ends_with('/')) path.pop_back();
}

Error parseFailure(const char* what, std::string_view text, const Error& cause) {
  std::string message = what;
  message += ' ';
  message += quoteText(text);
  message += ": ";
  message += cause.Message();
  return Error::WithCause(std::move(message), cause);
}

// The parsed address of the page whose links are being normalised. A page's
// links come one after another on one thread, so each page is parsed once.
const Result<URL>& parsedBase(std::string_view base) {
  struct LastBase {
    std::optional<std::string> Text;
    Result<URL> Parsed;
  };
  thread_local LastBase last;
  if (!last.Text || *last.Text != base) {
    last.Text = base;
    last.Parsed = parseURLReference(base);
  }
  return last.Parsed;
}

}  // namespace

Result<ports::TargetURL> CanonicalURLNormalizer::Normalize(std::string_view raw, std::string_view base,
                                                           const ExcludeConfig& exclude) const {
  const Result<URL>& baseURL = parsedBase(base);
  if (!baseURL) return std::unexpected(parseFailure("invalid base URL", base, baseURL.error()));
  auto reference = parseURLReference(raw);
  if (!reference) return std::unexpected(parseFailure("invalid URL", raw, reference.error()));

  URL target = resolveReference(*baseURL, std::move(*reference));
  if (target.Scheme != "http" && target.Scheme != "https") {
    return std::unexpected(Error("unsupported scheme " + quoteText(target.Scheme) + " in " + quoteText(raw)));
  }
  // Only a scheme-less "//" reference gets this far without a host (the parser refuses web URLs without one).
  if (target.Host.empty()) return std::unexpected(parseFailure("invalid URL", raw, Error("missing host")));
  target.HasFragment = false;
  target.Fragment.clear();
  if (!exclude.RemoveQueryKeys.empty() || !exclude.KeepQueryKeys.empty()) applyQueryRules(target, exclude);
  // The parser has already lower-cased the scheme and the host; the port stays as written.
  stripTrailingSlashes(target.Path);
  std::string text = serialize(target);
  return targetURLOf(target, std::move(text));
}

}  // namespace qm
