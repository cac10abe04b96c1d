#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "ports/target_url.h"

namespace qm {

// A parsed URL reference. Components are held in their escaped form, ready to
// be written out: raw bytes that may not stand in a URL (UTF-8, spaces, "|",
// "^" and the like) are percent-encoded, escapes already written stay as they
// are. The scheme and the host are lower-cased.
struct URL {
  std::string Scheme;    // empty when the reference has none
  std::string Userinfo;  // without the "@"
  std::string Host;      // IP literals keep their brackets; IDN labels in "xn--" form
  std::string Port;      // digits as written, without the ":"
  std::string Path;
  std::string Query;     // without the "?"
  std::string Fragment;  // without the "#"
  bool HasAuthority = false;
  bool HasUserinfo = false;
  bool HasPort = false;
  bool HasQuery = false;
  bool HasFragment = false;

  bool operator==(const URL&) const = default;

  // The host without port and without the brackets of an IP literal.
  [[nodiscard]] std::string_view HostName() const;
  // "host" or "host:port", as in the URL.
  [[nodiscard]] std::string HostPort() const;
  // The path with every escape decoded.
  [[nodiscard]] std::string DecodedPath() const;
};

// Whether `scheme` is http or https, in any letter case.
[[nodiscard]] bool isWebScheme(std::string_view scheme);

// Parses a URL reference (absolute, or relative to some base) leniently, the
// way browsers read links: surrounding blanks are ignored, tabs and line
// breaks inside are dropped, and for http, https and scheme-less references a
// backslash before the query counts as "/". The fragment starts at the first
// "#", and a "%" that starts no escape is written "%25". Fails on a control
// character, an invalid host or port, and on an http or https URL without a
// host. The empty string is the empty reference. With `Fragment::Drop` the
// fragment is checked but not kept, for callers that have no use for it.
enum class Fragment { Keep, Drop };
[[nodiscard]] Result<URL> parseURLReference(std::string_view text, Fragment fragment = Fragment::Keep);

// A reference cut into its parts as written, before any escaping: the first
// half of parsing, for callers that build their own text from the parts.
struct ReferenceParts {
  std::string_view Scheme;  // as written, empty when none
  std::string_view Authority;
  std::string_view Path;
  std::string_view Query;     // without the "?"
  std::string_view Fragment;  // without the "#"
  bool Web = false;           // http or https
  bool HasAuthority = false;
  bool HasQuery = false;
  bool HasFragment = false;
};

// Cuts `text` as parseURLReference reads it. The parts point into `text`, or
// into `scratch` when the text had to be rewritten (tabs or line breaks
// dropped, "\" read as "/"), so both must outlive them.
[[nodiscard]] ReferenceParts splitReference(std::string_view text, std::string& scratch);

// The error of a web address without a host.
[[nodiscard]] Error missingHost();

// The second half: the parts escaped and checked into a URL.
[[nodiscard]] Result<URL> parseReferenceParts(const ReferenceParts& parts, Fragment fragment = Fragment::Keep);

// The target of `reference` seen from `base` (reference resolution with
// dot-segment removal; a reference with a scheme keeps its own parts).
// Taken by value so that a caller done with its records can move them in.
[[nodiscard]] URL resolveReference(const URL& base, URL reference);

// What a relative path is appended to when resolved against `base`: its path up
// to the last "/" ("/" for an empty path after an authority).
[[nodiscard]] std::string_view baseDirectory(const URL& base);

// Applies the "." and ".." segments of the path that starts at `from` in `text`
// and runs to its end, in place.
void removeDotSegments(std::string& text, size_t from = 0);

// The URL as text: scheme ":", "//" and authority when present, path, "?" query, "#" fragment.
[[nodiscard]] std::string serialize(const URL& url);
// The same, noting in `layout` where the parts went.
[[nodiscard]] std::string serialize(const URL& url, ports::TargetURL::Layout& layout);

}  // namespace qm
