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

// The query as form data holding only the keys the profile keeps: keys in
// byte order, the values of one key in their original order. Empty when none is kept.
std::string keptQuery(std::string_view query, const ExcludeConfig& exclude) {
  std::vector<QueryPair> kept;
  std::string_view rest = query;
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

  std::string out;
  for (const QueryPair& pair : kept) {
    if (&pair != &kept.front()) out += '&';
    appendFormEncoded(out, pair.Key);
    out += '=';
    appendFormEncoded(out, pair.Value);
  }
  return out;
}

// Applies the profile's query-key rules to a query; one that keeps no key is gone.
void applyQueryRules(std::string& query, bool& hasQuery, const ExcludeConfig& exclude) {
  if (!hasQuery || (exclude.RemoveQueryKeys.empty() && exclude.KeepQueryKeys.empty())) return;
  query = keptQuery(query, exclude);
  hasQuery = !query.empty();
}

// "/" stays; any other path loses all its trailing slashes. The path runs from `pathStart` to the end of `text`.
void stripTrailingSlashes(std::string& text, size_t pathStart) {
  if (text.size() == pathStart + 1 && text.back() == '/') return;
  while (text.size() > pathStart && text.back() == '/') text.pop_back();
}

Error parseFailure(const char* what, std::string_view text, const Error& cause) {
  std::string message = what;
  message += ' ';
  message += quoteText(text);
  message += ": ";
  message += cause.Message();
  return Error::WithCause(std::move(message), cause);
}

// The page whose links are being normalised, parsed once: a page's links
// come one after another on one thread.
struct PageBase {
  std::optional<std::string> Text;
  Result<URL> Parsed;
  // For a web page with a host, "scheme://[userinfo@]host[:port]" and where its
  // parts lie: how the text of each of its relative links begins.
  bool Web = false;
  std::string Prefix;
  ports::TargetURL::Layout PrefixLayout;
};

const PageBase& pageBase(std::string_view base) {
  thread_local PageBase last;
  if (last.Text && *last.Text == base) return last;
  last.Text = base;
  last.Parsed = parseURLReference(base);
  // The parser refuses a web address without a host.
  last.Web = last.Parsed && isWebScheme(last.Parsed->Scheme);
  if (last.Web) {
    URL origin = *last.Parsed;
    origin.Path.clear();
    origin.HasQuery = origin.HasFragment = false;
    last.PrefixLayout = {};
    last.Prefix = serialize(origin, last.PrefixLayout);
  }
  return last;
}

// The parts of a link that come after its origin's: the fragment is checked
// (it is dropped) and the query escaped, in the order the parser takes them.
Status checkFragmentAndEscapeQuery(const ReferenceParts& parts, std::string& query) {
  if (parts.HasFragment) {
    if (auto status = checkNoControlCharacter(parts.Fragment); !status) return status;
  }
  if (parts.HasQuery) return appendEscaped(query, parts.Query, URLComponent::Query);
  return {};
}

// The target whose text holds its origin and path: trailing slashes go, the
// query keys the profile drops go, and the query follows.
ports::TargetURL finishTarget(std::string text, size_t pathStart, ports::TargetURL::Layout layout, std::string query,
                              bool hasQuery, const ExcludeConfig& exclude) {
  stripTrailingSlashes(text, pathStart);
  layout.PathEnd = text.size();
  applyQueryRules(query, hasQuery, exclude);
  if (hasQuery) {
    text += '?';
    text += query;
  }
  return targetURLOf(std::move(text), layout);
}

// A link without scheme and authority on a web page, the most common kind: its
// text is written straight after the page's prefix, with no URL records between.
// Gives what resolveReference and serialize give for it.
Result<ports::TargetURL> normalizeRelative(const ReferenceParts& parts, const PageBase& page,
                                           const ExcludeConfig& exclude) {
  const URL& base = *page.Parsed;
  std::string query;
  if (auto status = checkFragmentAndEscapeQuery(parts, query); !status) return std::unexpected(status.error());
  std::string text;
  text.reserve(page.Prefix.size() + base.Path.size() + parts.Path.size() + parts.Query.size() + 2);
  text = page.Prefix;
  const size_t pathStart = text.size();
  bool hasQuery = parts.HasQuery;
  if (parts.Path.empty()) {
    text += base.Path;
    if (!parts.HasQuery) {
      query = base.Query;
      hasQuery = base.HasQuery;
    }
  } else {
    if (!parts.Path.starts_with('/')) text += baseDirectory(base);
    if (auto status = appendEscaped(text, parts.Path, URLComponent::Path); !status) {
      return std::unexpected(status.error());
    }
    removeDotSegments(text, pathStart);
  }
  return finishTarget(std::move(text), pathStart, page.PrefixLayout, std::move(query), hasQuery, exclude);
}

// The origin of absolute web links, "scheme://[userinfo@]host[:port]", parsed
// once for the links that share it: a page's absolute links mostly lead to a
// few sites, often one after another.
struct LinkOrigin {
  std::string Scheme, Authority;  // as written; no scheme until the first link
  Status Parsed;
  bool HasHost = false;
  std::string Prefix;
  ports::TargetURL::Layout PrefixLayout;
};

const LinkOrigin& linkOrigin(const ReferenceParts& parts) {
  thread_local LinkOrigin last;
  // A web link always has a scheme, so the empty one of a fresh cache matches none.
  if (last.Scheme == parts.Scheme && last.Authority == parts.Authority) return last;
  last.Scheme = parts.Scheme;
  last.Authority = parts.Authority;
  // Not marked as web: the parser's check for a host comes after the path, and so does the caller's.
  const ReferenceParts origin{.Scheme = parts.Scheme,
                              .Authority = parts.Authority,
                              .Path = {},
                              .Query = {},
                              .Fragment = {},
                              .Web = false,
                              .HasAuthority = true};
  Result<URL> parsed = parseReferenceParts(origin, Fragment::Drop);
  if (!parsed) {
    last.Parsed = std::unexpected(parsed.error());
    return last;
  }
  last.Parsed = {};
  last.HasHost = !parsed->Host.empty();
  last.PrefixLayout = {};
  last.Prefix = serialize(*parsed, last.PrefixLayout);
  return last;
}

// A web link with its own scheme and authority ("https://host/path"): its text
// is written after its origin's, as a relative link's is after its page's.
// Gives what parsing, resolveReference and serialize give for it.
Result<ports::TargetURL> normalizeAbsolute(const ReferenceParts& parts, const ExcludeConfig& exclude) {
  std::string query;
  if (auto status = checkFragmentAndEscapeQuery(parts, query); !status) return std::unexpected(status.error());
  const LinkOrigin& origin = linkOrigin(parts);
  if (!origin.Parsed) return std::unexpected(origin.Parsed.error());
  std::string text;
  text.reserve(origin.Prefix.size() + parts.Path.size() + parts.Query.size() + 2);
  text = origin.Prefix;
  const size_t pathStart = text.size();
  if (auto status = appendEscaped(text, parts.Path, URLComponent::Path); !status) {
    return std::unexpected(status.error());
  }
  if (!origin.HasHost) return std::unexpected(missingHost());
  removeDotSegments(text, pathStart);
  return finishTarget(std::move(text), pathStart, origin.PrefixLayout, std::move(query), parts.HasQuery, exclude);
}

}  // namespace

Result<ports::TargetURL> CanonicalURLNormalizer::Normalize(std::string_view raw, std::string_view base,
                                                           const ExcludeConfig& exclude) const {
  const PageBase& page = pageBase(base);
  if (!page.Parsed) return std::unexpected(parseFailure("invalid base URL", base, page.Parsed.error()));
  std::string scratch;
  const ReferenceParts parts = splitReference(raw, scratch);
  // The two common kinds take a shorter road than the general one below.
  const bool absolute = parts.Web && parts.HasAuthority;
  if (absolute || (page.Web && parts.Scheme.empty() && !parts.HasAuthority)) {
    auto target = absolute ? normalizeAbsolute(parts, exclude) : normalizeRelative(parts, page, exclude);
    if (!target) return std::unexpected(parseFailure("invalid URL", raw, target.error()));
    return target;
  }
  auto reference = parseReferenceParts(parts, Fragment::Drop);
  if (!reference) return std::unexpected(parseFailure("invalid URL", raw, reference.error()));

  URL target = resolveReference(*page.Parsed, std::move(*reference));
  if (!isWebScheme(target.Scheme)) {
    return std::unexpected(Error("unsupported scheme " + quoteText(target.Scheme) + " in " + quoteText(raw)));
  }
  // Only a scheme-less "//" reference gets this far without a host (the parser refuses web URLs without one).
  if (target.Host.empty()) return std::unexpected(parseFailure("invalid URL", raw, missingHost()));
  applyQueryRules(target.Query, target.HasQuery, exclude);
  // The parser has already lower-cased the scheme and the host; the port stays as written.
  stripTrailingSlashes(target.Path, 0);
  return targetURLOf(target);
}

}  // namespace qm
