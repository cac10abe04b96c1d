/*
 * Turns a host as written in a URL into the form used to compare hosts. A bracketed literal is
 * lower-cased and checked as IPv6 or IPvFuture; any other host has its percent-escapes decoded,
 * its ASCII bytes checked against the host character set and lower-cased. A name with non-ASCII
 * bytes goes to idnaToAscii, and when that refuses it or answers something not a plain lower-case
 * name, each non-ASCII label is Punycode-encoded behind "xn--" instead.
 */
#include "normalizer/host.h"

#include <algorithm>
#include <cstdint>

#include "base/utf8.h"
#include "normalizer/idna.h"
#include "normalizer/percent_encoding.h"
#include "normalizer/quote.h"

namespace qm {
namespace {

// Cap in bytes on one non-ASCII label before it is Punycode-encoded.
constexpr size_t kMaxLabelBytes = 255;
// Longer than any name a resolver takes, at any mapping.
constexpr size_t kMaxNameBytes = 1024;

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void lowerInPlace(std::string& text) { std::transform(text.begin(), text.end(), text.begin(), asciiLower); }

bool isHex(char c) { return hexDigitValue(c) >= 0; }

// "0" passes, while "01" fails for its leading zero and "256" for its value.
bool isDecimalOctet(std::string_view digits) {
  if (digits.empty() || digits.size() > 3) return false;
  if (digits.size() > 1 && digits[0] == '0') return false;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 255;
}

bool isIPv4Address(std::string_view text) {
  for (int octet = 0; octet < 4; ++octet) {
    size_t dot = text.find('.');
    // Exactly four octets: a dot must follow each of the first three and none the fourth, so
    // "1.2.3.4.5" fails at its fourth part.
    if ((octet < 3) != (dot != std::string_view::npos)) return false;
    if (!isDecimalOctet(text.substr(0, dot))) return false;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return true;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool isIPvFuture(std::string_view text) {
  if (text.size() < 4 || (text[0] != 'v' && text[0] != 'V')) return false;
  size_t i = 1;
  while (i < text.size() && isHex(text[i])) ++i;
  // At least one hex digit, then a dot, then at least one character: "v1.x" is the shortest text
  // that passes.
  if (i == 1 || i >= text.size() - 1 || text[i] != '.') return false;
  for (++i; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // After the dot only characters allowed in userinfo pass, and never "%".
    if (!isAllowedIn(URLComponent::Userinfo, byte) || byte == '%') return false;
  }
  return true;
}

// What the IDNA library answers must still be a plain lower-case host name.
bool isAsciiHostName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && isAllowedIn(URLComponent::Host, byte) && byte != '%' && !(c >= 'A' && c <= 'Z');
  });
}

Error invalidCharacterError(char c) {
  return Error("invalid character " + quoteText(std::string_view(&c, 1)) + " in host name");
}

// Code points of UTF-8 text; nothing when the text is not valid UTF-8.
std::optional<std::u32string> decodeUtf8(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    auto ch = decodeUtf8At(text, i);
    if (!ch) return std::nullopt;
    out += ch->CodePoint;
    i += ch->Length;
  }
  return out;
}

// Bias adaptation of Punycode (RFC 3492, section 6.1).
uint32_t adaptBias(uint32_t delta, uint32_t points, bool first) {
  constexpr uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
  // The first adaptation of a label divides by 700, each later one by 2.
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Digits 0 to 25 become "a" to "z", 26 to 35 become "0" to "9".
char punycodeDigit(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

}  // namespace

bool isIPv6Address(std::string_view text) {
  int groups = 0;
  bool compressed = false;
  size_t i = 0;
  if (text.starts_with("::")) {
    compressed = true;
    i = 2;
  } else if (text.starts_with(":")) {
    return false;
  }
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && isHex(text[end])) ++end;
    // A dotted tail must run to the end of the text and counts as two groups.
    if (end < text.size() && text[end] == '.') {  // a dotted IPv4 tail ends the address
      if (!isIPv4Address(text.substr(i))) return false;
      groups += 2;
      break;
    }
    // Each group is one to four hex digits.
    if (end == i || end - i > 4) return false;
    ++groups;
    i = end;
    if (i == text.size()) break;
    if (text[i] != ':') return false;
    ++i;
    // A second "::" fails, and so does a single ":" at the end.
    if (i < text.size() && text[i] == ':') {
      if (compressed) return false;
      compressed = true;
      ++i;
    } else if (i == text.size()) {
      return false;
    }
  }
  // "::" stands for at least one group, so with it at most 7 may be written: "::1" and "1::" each
  // have one group and pass.
  return compressed ? groups <= 7 : groups == 8;
}

std::optional<std::string> punycodeEncode(std::string_view utf8Label) {
  auto points = decodeUtf8(utf8Label);
  if (!points) return std::nullopt;
  std::string out;
  // Basic code points are copied first, in order, then a "-" when there was any: "bücher" starts
  // as "bcher-".
  for (char32_t cp : *points) {
    if (cp < 0x80) out += static_cast<char>(cp);
  }
  const auto basic = static_cast<uint32_t>(out.size());
  if (basic > 0) out += '-';

  constexpr uint32_t kBase = 36, kTMin = 1, kTMax = 26;
  uint32_t n = 0x80, bias = 72, handled = basic;
  uint64_t delta = 0;
  const auto total = static_cast<uint32_t>(points->size());
  while (handled < total) {
    char32_t next = 0x10FFFF + 1;
    for (char32_t cp : *points) {
      if (cp >= n && cp < next) next = cp;
    }
    // Each round takes the smallest code point not below n, and delta skips the positions of every
    // code point passed over.
    delta += static_cast<uint64_t>(next - n) * (handled + 1);
    n = next;
    for (char32_t cp : *points) {
      if (cp < n) ++delta;
      if (cp != n) continue;
      uint64_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        // The threshold is k minus bias, held between 1 and 26.
        uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        if (q < t) break;
        out += punycodeDigit(static_cast<uint32_t>(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out += punycodeDigit(static_cast<uint32_t>(q));
      bias = adaptBias(static_cast<uint32_t>(delta), handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

Result<std::string> canonicalHost(std::string_view written) {
  if (written.starts_with('[')) {
    std::string literal(written);
    lowerInPlace(literal);
    // The whole literal, brackets too, is lower-cased; an opening bracket with no closing one, as
    // in "[::1", fails.
    std::string_view inner = std::string_view(literal).substr(1, literal.size() - 1);
    bool closed = inner.ends_with(']');
    inner.remove_suffix(closed ? 1 : 0);
    if (!closed || !(isIPv6Address(inner) || isIPvFuture(inner))) {
      return std::unexpected(Error("invalid IP literal " + quoteText(written)));
    }
    return literal;
  }

  // The check runs after decoding, so an escaped character is judged as if written plainly.
  std::string decoded = written.find('%') == std::string_view::npos ? std::string(written) : percentDecode(written);
  bool hasNonASCII = false;
  for (char& c : decoded) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      hasNonASCII = true;
    } else if (!isAllowedIn(URLComponent::Host, byte)) {
      return std::unexpected(invalidCharacterError(c));
    } else {
      c = asciiLower(c);
    }
  }
  // A name of ASCII bytes only never reaches the IDNA mapping.
  if (!hasNonASCII) return decoded;
  // Longer names skip the IDNA mapping and go straight to the per-label encoding below.
  if (decoded.size() <= kMaxNameBytes) {
    if (auto mapped = idnaToAscii(decoded); mapped && isAsciiHostName(*mapped)) return *mapped;
  }
  // A name the IDNA rules refuse keeps each label as written, in its "xn--" form.

  std::string out;
  size_t start = 0;
  // "<=" visits the empty label after a trailing dot, so "a.b." comes out as "a.b." with its dot
  // kept.
  while (start <= decoded.size()) {
    size_t dot = std::min(decoded.find('.', start), decoded.size());
    std::string_view label = std::string_view(decoded).substr(start, dot - start);
    bool ascii = std::all_of(label.begin(), label.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      out += label;
    } else {
      // No DNS label is this long; the cap also keeps the quadratic encoder cheap on hostile pages.
      if (label.size() > kMaxLabelBytes) return std::unexpected(Error("host name label too long"));
      auto encoded = punycodeEncode(label);
      // Invalid UTF-8 in a label fails the whole host.
      if (!encoded) return std::unexpected(Error("invalid UTF-8 in host name"));
      out += "xn--";
      out += *encoded;
    }
    if (dot < decoded.size()) out += '.';
    start = dot + 1;
  }
  return out;
}

}  // namespace qm
