#include "normalizer/url.h"

#include <algorithm>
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

constexpr size_t npos = std::string_view::npos;

// Where a reference splits, found in one pass over it.
struct Landmarks {
  size_t question = npos;  // the "?" that starts the query
  size_t hash = npos;      // the first "#"
  bool tabOrNewline = false;
  bool backslashBeforeQuery = false;
};

Landmarks findLandmarks(std::string_view text) {
  Landmarks marks;
  for (size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '\t':
      case '\n':
      case '\r': marks.tabOrNewline = true; break;
      case '\\':
        if (marks.question == npos && marks.hash == npos) marks.backslashBeforeQuery = true;
        break;
      case '?':
        if (marks.question == npos && marks.hash == npos) marks.question = i;
        break;
      case '#':
        if (marks.hash == npos) marks.hash = i;
        break;
      default: break;
    }
  }
  return marks;
}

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
  return 0;
}

Status checkPort(std::string_view port) {
  std::string_view significant = port.substr(std::min(port.find_first_not_of('0'), port.size()));
  bool digitsOnly = std::all_of(port.begin(), port.end(), isDigit);
  if (digitsOnly && (significant.size() < 5 || (significant.size() == 5 && significant <= "65535"))) return {};
  return std::unexpected(Error("invalid port " + quoteText(":" + std::string(port)) + " after host"));
}

// Fills the authority parts of `url` from "userinfo@host:port".
Status parseAuthority(std::string_view authority, URL& url) {
  url.hasAuthority = true;
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    url.hasUserinfo = true;
    if (auto status = appendEscaped(url.userinfo, authority.substr(0, at), URLComponent::Userinfo); !status) {
      return status;
    }
    authority.remove_prefix(at + 1);
  }
  size_t hostEnd = authority.starts_with('[') ? authority.find(']') : authority.rfind(':');
  if (authority.starts_with('[') && hostEnd != std::string_view::npos) ++hostEnd;
  hostEnd = std::min(hostEnd, authority.size());
  if (hostEnd < authority.size()) {
    if (authority[hostEnd] != ':') return std::unexpected(Error("invalid IP literal " + quoteText(authority)));
    url.hasPort = true;
    url.port = authority.substr(hostEnd + 1);
    if (auto status = checkPort(url.port); !status) return status;
  }
  auto host = canonicalHost(authority.substr(0, hostEnd));
  if (!host) return std::unexpected(host.error());
  url.host = std::move(*host);
  return {};
}

}  // namespace

std::string_view URL::hostName() const {
  std::string_view name = host;
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') return name.substr(1, name.size() - 2);
  return name;
}

std::string URL::hostPort() const {
  std::string out = host;
  if (hasPort) {
    out += ':';
    out += port;
  }
  return out;
}

std::string URL::origin() const {
  std::string out = scheme;
  out += "://";
  out += hostPort();
  return out;
}

std::string URL::decodedPath() const { return percentDecode(path); }

Result<URL> parseURLReference(std::string_view text) {
  text = trimBlanks(text);
  Landmarks marks = findLandmarks(text);
  // Browsers drop tabs and line breaks anywhere in a URL, so an href wrapped over lines still works.
  std::string cleaned;
  if (marks.tabOrNewline) {
    std::copy_if(text.begin(), text.end(), std::back_inserter(cleaned), [](char c) { return !isTabOrNewline(c); });
    text = cleaned;
    marks = findLandmarks(text);
  }

  URL url;
  const size_t schemeEnd = schemeLength(text);
  const std::string_view scheme = text.substr(0, schemeEnd);
  const size_t restStart = schemeEnd == 0 ? 0 : schemeEnd + 1;
  std::string_view rest = text.substr(restStart);
  // The scheme holds neither "?" nor "#", so the landmarks lie in `rest`.
  const size_t question = marks.question == npos ? npos : marks.question - restStart;
  const size_t hash = marks.hash == npos ? npos : marks.hash - restStart;

  url.scheme.resize(scheme.size());
  std::transform(scheme.begin(), scheme.end(), url.scheme.begin(), [](char c) { return static_cast<char>(c | 0x20); });
  const bool web = url.scheme == "http" || url.scheme == "https";
  // For web URLs browsers read "\" as "/" everywhere before the query.
  std::string withSlashes;
  if (marks.backslashBeforeQuery && (web || schemeEnd == 0)) {
    withSlashes = rest;
    const size_t queryStart = std::min({question, hash, rest.size()});
    std::replace(withSlashes.begin(), withSlashes.begin() + static_cast<ptrdiff_t>(queryStart), '\\', '/');
    rest = withSlashes;
  }

  if (hash != npos) {
    url.hasFragment = true;
    if (auto status = appendEscaped(url.fragment, rest.substr(hash + 1), URLComponent::Query); !status) {
      return std::unexpected(status.error());
    }
    rest = rest.substr(0, hash);
  }
  if (question != npos) {
    url.hasQuery = true;
    if (auto status = appendEscaped(url.query, rest.substr(question + 1), URLComponent::Query); !status) {
      return std::unexpected(status.error());
    }
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    const size_t pathStart = std::min(rest.find('/', 2), rest.size());
    if (auto status = parseAuthority(rest.substr(2, pathStart - 2), url); !status) {
      return std::unexpected(status.error());
    }
    rest = rest.substr(pathStart);
  }
  if (auto status = appendEscaped(url.path, rest, URLComponent::Path); !status) {
    return std::unexpected(status.error());
  }
  if (web && url.host.empty()) return std::unexpected(Error("missing host"));
  return url;
}

void removeDotSegments(std::string& path) {
  const bool hasDots = path.starts_with('.') || path.find("/.") != std::string::npos;
  if (!hasDots) return;

  // The output never outgrows the input read so far, so it is written over it.
  char* const data = path.data();
  size_t read = 0;
  size_t written = 0;
  auto popSegment = [&] {
    while (written > 0 && data[written - 1] != '/') --written;
    if (written > 0) --written;
  };
  while (read < path.size()) {
    const std::string_view input = std::string_view(path).substr(read);
    if (input.starts_with("../")) {
      read += 3;
    } else if (input.starts_with("./") || input.starts_with("/./")) {
      read += 2;
    } else if (input.starts_with("/../")) {
      read += 3;
      popSegment();
    } else if (input == "/." || input == "/..") {
      if (input == "/..") popSegment();
      data[written++] = '/';
      break;
    } else if (input == "." || input == "..") {
      break;
    } else {
      const size_t length = std::min(input.find('/', 1), input.size());
      std::memmove(data + written, data + read, length);
      written += length;
      read += length;
    }
  }
  path.resize(written);
}

URL resolveReference(URL base, URL reference) {
  if (!reference.scheme.empty() || reference.hasAuthority) {
    if (reference.scheme.empty()) reference.scheme = std::move(base.scheme);
    removeDotSegments(reference.path);
    return reference;
  }
  URL target = std::move(base);
  target.fragment = std::move(reference.fragment);
  target.hasFragment = reference.hasFragment;
  if (reference.path.empty()) {
    if (reference.hasQuery) {
      target.query = std::move(reference.query);
      target.hasQuery = true;
    }
    return target;
  }
  target.query = std::move(reference.query);
  target.hasQuery = reference.hasQuery;
  if (reference.path.starts_with('/')) {
    target.path = std::move(reference.path);
  } else if (target.hasAuthority && target.path.empty()) {
    target.path = "/" + reference.path;
  } else {
    const size_t slash = target.path.rfind('/');
    target.path.erase(slash == std::string::npos ? 0 : slash + 1);
    target.path += reference.path;
  }
  removeDotSegments(target.path);
  return target;
}

std::string serialize(const URL& url) {
  std::string out;
  out.reserve(url.scheme.size() + url.userinfo.size() + url.host.size() + url.port.size() + url.path.size() +
              url.query.size() + url.fragment.size() + 8);
  if (!url.scheme.empty()) {
    out += url.scheme;
    out += ':';
  }
  if (url.hasAuthority) {
    out += "//";
    if (url.hasUserinfo) {
      out += url.userinfo;
      out += '@';
    }
    out += url.host;
    if (url.hasPort) {
      out += ':';
      out += url.port;
    }
  }
  out += url.path;
  if (url.hasQuery) {
    out += '?';
    out += url.query;
  }
  if (url.hasFragment) {
    out += '#';
    out += url.fragment;
  }
  return out;
}

}  // namespace qm
