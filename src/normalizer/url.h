#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// A parsed URL reference. Components are held in their escaped form, ready to
// be written out: raw bytes that may not stand in a URL (UTF-8, spaces, "|",
// "^" and the like) are percent-encoded, escapes already written stay as they
// are. The scheme and the host are lower-cased.
struct URL {
  std::string scheme;    // empty when the reference has none
  std::string userinfo;  // without the "@"
  std::string host;      // IP literals keep their brackets; IDN labels in "xn--" form
  std::string port;      // digits as written, without the ":"
  std::string path;
  std::string query;     // without the "?"
  std::string fragment;  // without the "#"
  bool hasAuthority = false;
  bool hasUserinfo = false;
  bool hasPort = false;
  bool hasQuery = false;
  bool hasFragment = false;

  bool operator==(const URL&) const = default;

  // The host without port and without the brackets of an IP literal.
  [[nodiscard]] std::string_view hostName() const;
  // "host" or "host:port", as in the URL.
  [[nodiscard]] std::string hostPort() const;
  // "scheme://host[:port]".
  [[nodiscard]] std::string origin() const;
  // The path with every escape decoded.
  [[nodiscard]] std::string decodedPath() const;
};

// Parses a URL reference (absolute, or relative to some base) leniently, the
// way browsers read links: surrounding blanks are ignored, tabs and line
// breaks inside are dropped, and for http, https and scheme-less references a
// backslash before the query counts as "/". The fragment starts at the first
// "#". Fails on an invalid escape ("%zz"), a control character, an invalid
// host or port, and on an http or https URL without a host. The empty string
// is the empty reference.
[[nodiscard]] Result<URL> parseURLReference(std::string_view text);

// The target of `reference` seen from `base` (reference resolution with
// dot-segment removal; a reference with a scheme keeps its own parts).
// Taken by value so that a caller done with its records can move them in.
[[nodiscard]] URL resolveReference(URL base, URL reference);

// Applies the "." and ".." segments of `path`, in place.
void removeDotSegments(std::string& path);

// The URL as text: scheme ":", "//" and authority when present, path, "?" query, "#" fragment.
[[nodiscard]] std::string serialize(const URL& url);

}  // namespace qm
