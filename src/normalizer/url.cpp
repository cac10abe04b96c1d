/*
 * Parses URL references leniently in two stages. splitReference cleans the text and cuts it into
 * views at landmarks found in one scan. parseReferenceParts escapes and checks each part into a
 * URL, with parseAuthority and canonicalHost handling host and port. resolveReference combines a
 * reference with a base and removes dot segments from the path in place. serialize writes a URL
 * back out and can record where its parts end.
 */
#include "normalizer/url.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "normalizer/host.h"
#include "normalizer/percent_encoding.h"
#include "normalizer/quote.h"

namespace qm {
namespace {

bool isASCIIAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSchemeChar(char c) { return isASCIIAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isTabOrNewline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

constexpr size_t kNpos = std::string_view::npos;

// Where a reference splits, found in one pass over it.
struct Landmarks {
  // Only a "?" before any "#" counts, because a "?" inside the fragment starts no query.
  size_t Question = kNpos;  // the "?" that starts the query
  size_t Hash = kNpos;      // the first "#"
  bool TabOrNewline = false;
  // Set only for a "\" seen before both "?" and "#", the stretch where splitReference may turn it
  // into "/".
  bool BackslashBeforeQuery = false;
};

Landmarks findLandmarks(std::string_view text) {
  // The bytes that matter here; the rest is skipped with one table look-up each.
  static constexpr auto kMarks = [] {
    std::array<bool, 256> marks{};
    for (unsigned char c : std::string_view("\t\n\r\\?#")) marks[c] = true;
    return marks;
  }();
  Landmarks marks;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!kMarks[static_cast<unsigned char>(text[i])]) continue;
    switch (text[i]) {
      case '\\':
        if (marks.Question == kNpos && marks.Hash == kNpos) marks.BackslashBeforeQuery = true;
        break;
      case '?':
        if (marks.Question == kNpos && marks.Hash == kNpos) marks.Question = i;
        break;
      case '#':
        if (marks.Hash == kNpos) marks.Hash = i;
        break;
      // The default case is reached only by tab, LF and CR, the remaining marked bytes.
      default: marks.TabOrNewline = true; break;
    }
  }
  return marks;
}

// Blanks inside the text are left alone here; tabs and line breaks inside are dropped later by
// splitReference.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The length of the scheme at the start of `text` (without the ":"), or 0.
size_t schemeLength(std::string_view text) {
  if (text.empty() || !isASCIIAlpha(text[0])) return 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == ':') return i;
    if (!isSchemeChar(text[i])) return 0;
  }
  // Reaching the end without a ":" means there is no scheme. So "abc" gives 0 and "http:" gives 4,
  // and "1a:" gives 0 because the first character must be a letter.
  return 0;
}

Status checkPort(std::string_view port) {
  // Leading zeros are dropped before the range check, so "00080" passes as 80 and "065536" fails.
  // An empty port counts as all digits and passes.
  std::string_view significant = port.substr(std::min(port.find_first_not_of('0'), port.size()));
  bool digitsOnly = std::all_of(port.begin(), port.end(), isDigit);
  // Two five-digit strings compare in numeric order, since their lengths are equal.
  if (digitsOnly && (significant.size() < 5 || (significant.size() == 5 && significant <= "65535"))) return {};
  return std::unexpected(Error("invalid port " + quoteText(":" + std::string(port)) + " after host"));
}

// Fills the authority parts of `url` from "userinfo@host:port".
Status parseAuthority(std::string_view authority, URL& url) {
  url.HasAuthority = true;
  // The last "@" splits, so an "@" inside the userinfo stays in it and is escaped as "%40".
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    url.HasUserinfo = true;
    if (auto status = appendEscaped(url.Userinfo, authority.substr(0, at), URLComponent::Userinfo); !status) {
      return status;
    }
    authority.remove_prefix(at + 1);
  }
  // A bracketed literal ends at its "]"; otherwise the last ":" starts the port, so "h:80" gives
  // hostEnd 1. With no "]", npos is clamped to the size below and the whole authority goes to
  // canonicalHost.
  size_t hostEnd = authority.starts_with('[') ? authority.find(']') : authority.rfind(':');
  if (authority.starts_with('[') && hostEnd != std::string_view::npos) ++hostEnd;
  hostEnd = std::min(hostEnd, authority.size());
  if (hostEnd < authority.size()) {
    // After "]" only ":" may follow, so "[::1]x" fails here.
    if (authority[hostEnd] != ':') return std::unexpected(Error("invalid IP literal " + quoteText(authority)));
    url.HasPort = true;
    url.Port = authority.substr(hostEnd + 1);
    if (auto status = checkPort(url.Port); !status) return status;
  }
  auto host = canonicalHost(authority.substr(0, hostEnd));
  if (!host) return std::unexpected(host.error());
  url.Host = std::move(*host);
  return {};
}

}  // namespace

bool isWebScheme(std::string_view scheme) {
  // ORing with 0x20 folds upper-case letters, so any mix of cases matches, e.g. "HTTPS".
  return scheme.size() >= 4 && scheme.size() <= 5 && (scheme[0] | 0x20) == 'h' && (scheme[1] | 0x20) == 't' &&
         (scheme[2] | 0x20) == 't' && (scheme[3] | 0x20) == 'p' && (scheme.size() == 4 || (scheme[4] | 0x20) == 's');
}

std::string_view URL::HostName() const {
  std::string_view name = Host;
  // Brackets are stripped only when both are present, so "[::1]" gives "::1".
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') return name.substr(1, name.size() - 2);
  return name;
}

std::string URL::HostPort() const {
  std::string out = Host;
  if (HasPort) {
    out += ':';
    out += Port;
  }
  return out;
}

std::string URL::DecodedPath() const { return percentDecode(Path); }

ReferenceParts splitReference(std::string_view text, std::string& scratch) {
  text = trimBlanks(text);
  Landmarks marks = findLandmarks(text);
  // Browsers drop tabs and line breaks anywhere in a URL, so an href wrapped over lines still works.
  if (marks.TabOrNewline) {
    scratch.clear();
    // The text is copied into scratch, and the landmarks are found again because their positions
    // shift.
    std::copy_if(text.begin(), text.end(), std::back_inserter(scratch), [](char c) { return !isTabOrNewline(c); });
    text = scratch;
    marks = findLandmarks(text);
  }

  ReferenceParts parts;
  const size_t schemeEnd = schemeLength(text);
  parts.Scheme = text.substr(0, schemeEnd);
  parts.Web = isWebScheme(parts.Scheme);
  const size_t restStart = schemeEnd == 0 ? 0 : schemeEnd + 1;
  // For web URLs browsers read "\" as "/" everywhere before the query.
  if (marks.BackslashBeforeQuery && (parts.Web || schemeEnd == 0)) {
    // The text is copied in unless it already lives in scratch, so the replacement never writes
    // into the caller's text. The landmark positions stay valid because replacing keeps the
    // length.
    if (text.data() != scratch.data()) scratch = text;
    // The first "?", the first "#" or the end bounds the replacement, so backslashes in the query
    // and fragment stay.
    const size_t queryStart = std::min({marks.Question, marks.Hash, scratch.size()});
    std::replace(scratch.begin() + static_cast<ptrdiff_t>(restStart),
                 scratch.begin() + static_cast<ptrdiff_t>(queryStart), '\\', '/');
    text = scratch;
  }

  // The scheme holds neither "?" nor "#", so the landmarks lie after it.
  size_t end = text.size();
  // The fragment is cut first so that the query can end at the "#", e.g. "a?b#c" gives query "b"
  // and fragment "c".
  if (marks.Hash != kNpos) {
    parts.HasFragment = true;
    parts.Fragment = text.substr(marks.Hash + 1);
    end = marks.Hash;
  }
  if (marks.Question != kNpos) {
    parts.HasQuery = true;
    parts.Query = text.substr(marks.Question + 1, end - marks.Question - 1);
    end = marks.Question;
  }
  std::string_view rest = text.substr(restStart, end - restStart);
  if (rest.starts_with("//")) {
    const size_t pathStart = std::min(rest.find('/', 2), rest.size());
    parts.HasAuthority = true;
    parts.Authority = rest.substr(2, pathStart - 2);
    rest = rest.substr(pathStart);
  }
  parts.Path = rest;
  return parts;
}

Error missingHost() { return Error("missing host"); }

Result<URL> parseReferenceParts(const ReferenceParts& parts, Fragment fragment) {
  URL url;
  // ORing each byte with 0x20 lower-cases the letters. The other scheme characters, digits and
  // "+-.", already have that bit set.
  url.Scheme.resize(parts.Scheme.size());
  std::transform(parts.Scheme.begin(), parts.Scheme.end(), url.Scheme.begin(),
                 [](char c) { return static_cast<char>(c | 0x20); });
  if (parts.HasFragment) {
    if (fragment == Fragment::Keep) {
      url.HasFragment = true;
      if (auto status = appendEscaped(url.Fragment, parts.Fragment, URLComponent::Query); !status) {
        return std::unexpected(status.error());
      }
    } else if (auto status = checkNoControlCharacter(parts.Fragment); !status) {
      return std::unexpected(status.error());
    }
  }
  if (parts.HasQuery) {
    url.HasQuery = true;
    if (auto status = appendEscaped(url.Query, parts.Query, URLComponent::Query); !status) {
      return std::unexpected(status.error());
    }
  }
  if (parts.HasAuthority) {
    if (auto status = parseAuthority(parts.Authority, url); !status) return std::unexpected(status.error());
  }
  if (auto status = appendEscaped(url.Path, parts.Path, URLComponent::Path); !status) {
    return std::unexpected(status.error());
  }
  // This check comes last, so an escaping error in any part is reported before it. For example,
  // "http:/x" has no authority and therefore an empty host.
  if (parts.Web && url.Host.empty()) return std::unexpected(missingHost());
  return url;
}

Result<URL> parseURLReference(std::string_view text, Fragment fragment) {
  std::string scratch;
  return parseReferenceParts(splitReference(text, scratch), fragment);
}

void removeDotSegments(std::string& text, size_t from) {
  const std::string_view path = std::string_view(text).substr(from);
  // Without a leading "." or a "/." there is nothing to remove, and the text is left unchanged.
  const bool hasDots = path.starts_with('.') || path.find("/.") != std::string_view::npos;
  if (!hasDots) return;

  // The output never outgrows the input read so far, so it is written over it.
  char* const data = text.data() + from;
  size_t read = 0;
  size_t written = 0;
  // popSegment removes the last written segment together with its leading "/", e.g. written "/a/b"
  // becomes "/a".
  auto popSegment = [&] {
    while (written > 0 && data[written - 1] != '/') --written;
    if (written > 0) --written;
  };
  while (read < path.size()) {
    const std::string_view input = path.substr(read);
    if (input.starts_with("../")) {
      read += 3;
    } else if (input.starts_with("./") || input.starts_with("/./")) {
      // For "/./" only two bytes are skipped, so the next input starts with its "/". For "./" both
      // bytes are dropped.
      read += 2;
    } else if (input.starts_with("/../")) {
      // The "/" is kept for the next round after the previous segment is dropped, e.g. "/a/b/../c"
      // gives "/a/c".
      read += 3;
      popSegment();
    } else if (input == "/." || input == "/..") {
      if (input == "/..") popSegment();
      // A final "/." or "/.." leaves a trailing "/", so "/a/.." becomes "/".
      data[written++] = '/';
      break;
    } else if (input == "." || input == "..") {
      break;
    } else {
      // A plain segment runs from its leading "/" up to the next "/". memmove is used because
      // source and destination overlap in the same buffer.
      const size_t length = std::min(input.find('/', 1), input.size());
      std::memmove(data + written, data + read, length);
      written += length;
      read += length;
    }
  }
  text.resize(from + written);
}

std::string_view baseDirectory(const URL& base) {
  if (base.HasAuthority && base.Path.empty()) return "/";
  const size_t slash = base.Path.rfind('/');
  // A path with no "/" gives an empty directory.
  return std::string_view(base.Path).substr(0, slash == std::string::npos ? 0 : slash + 1);
}

URL resolveReference(const URL& base, URL reference) {
  // A reference with its own scheme or authority keeps its path, query and fragment; only a
  // missing scheme is taken from the base.
  if (!reference.Scheme.empty() || reference.HasAuthority) {
    if (reference.Scheme.empty()) reference.Scheme = base.Scheme;
    removeDotSegments(reference.Path);
    return reference;
  }
  // The base's scheme and authority, and its query only when the reference keeps it.
  URL target{.Scheme = base.Scheme,
             .Userinfo = base.Userinfo,
             .Host = base.Host,
             .Port = base.Port,
             .Path = {},
             .Query = {},
             .Fragment = std::move(reference.Fragment),
             .HasAuthority = base.HasAuthority,
             .HasUserinfo = base.HasUserinfo,
             .HasPort = base.HasPort,
             .HasQuery = reference.HasQuery,
             .HasFragment = reference.HasFragment};
  // An empty path keeps the base's path, and its query unless the reference has one. So "#f"
  // against "/p?q" gives "/p?q#f".
  if (reference.Path.empty()) {
    target.Path = base.Path;
    if (reference.HasQuery) {
      target.Query = std::move(reference.Query);
    } else {
      target.Query = base.Query;
      target.HasQuery = base.HasQuery;
    }
    return target;
  }
  // Once the reference has a path, the base's query is never kept.
  target.Query = std::move(reference.Query);
  if (reference.Path.starts_with('/')) {
    target.Path = std::move(reference.Path);
  } else {
    const std::string_view directory = baseDirectory(base);
    target.Path.reserve(directory.size() + reference.Path.size());
    target.Path = directory;
    target.Path += reference.Path;
  }
  removeDotSegments(target.Path);
  return target;
}

std::string serialize(const URL& url) {
  // The layout overload's offsets are computed and discarded.
  ports::TargetURL::Layout unused;
  return serialize(url, unused);
}

std::string serialize(const URL& url, ports::TargetURL::Layout& layout) {
  std::string out;
  out.reserve(url.Scheme.size() + url.Userinfo.size() + url.Host.size() + url.Port.size() + url.Path.size() +
              url.Query.size() + url.Fragment.size() + 8);
  if (!url.Scheme.empty()) {
    out += url.Scheme;
    // Layout fields for parts that are absent are left as the caller set them.
    layout.SchemeEnd = out.size();
    out += ':';
  }
  if (url.HasAuthority) {
    out += "//";
    if (url.HasUserinfo) {
      out += url.Userinfo;
      out += '@';
    }
    const std::string_view name = url.HostName();
    layout.HostBegin = out.size() + (name.size() < url.Host.size() ? 1 : 0);
    layout.HostEnd = layout.HostBegin + name.size();
    out += url.Host;
    if (url.HasPort) {
      out += ':';
      out += url.Port;
    }
  }
  // AuthorityEnd marks where the path begins even without an authority, e.g. right after
  // "mailto:".
  layout.AuthorityEnd = out.size();
  out += url.Path;
  layout.PathEnd = out.size();
  if (url.HasQuery) {
    out += '?';
    out += url.Query;
  }
  if (url.HasFragment) {
    out += '#';
    out += url.Fragment;
  }
  return out;
}

}  // namespace qm
