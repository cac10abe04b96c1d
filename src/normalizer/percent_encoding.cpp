/*
 * Percent-encoding for URL components is built on one 256-entry table of character classes. Each
 * component allows a bitmask of classes, and a byte stays raw when its class bits meet that mask.
 * appendEscaped is the base pass: it escapes disallowed bytes and keeps valid escapes.
 * appendCanonicallyEscaped runs it into a temporary string and then rewrites every escape into one
 * form. The decoders and the form encoder share escapeAt and the upper-case hex writer, and the
 * two decoders differ only in how an invalid "%" is treated.
 */
#include "normalizer/percent_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace qm {
namespace {

// Each class is a single bit, so a component's allowed set is an OR of bits and a look-up is one
// AND. A byte has at most one class, and 0 means the byte is allowed nowhere.
enum : uint8_t {
  Unreserved = 1,  // ALPHA DIGIT - . _ ~
  SubDelim = 2,    // ! $ & ' ( ) * + , ; =
  Colon = 4,
  At = 8,
  Slash = 16,
  Question = 32,
};

// Bytes left at zero are escaped in every component. These include '%', all control bytes and
// every byte from 0x80 up.
constexpr std::array<uint8_t, 256> makeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = Unreserved;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = Unreserved;
  for (int c = '0'; c <= '9'; ++c) classes[c] = Unreserved;
  for (unsigned char c : std::string_view("-._~")) classes[c] = Unreserved;
  for (unsigned char c : std::string_view("!$&'()*+,;=")) classes[c] = SubDelim;
  classes[':'] = Colon;
  classes['@'] = At;
  classes['/'] = Slash;
  classes['?'] = Question;
  return classes;
}

constexpr std::array<uint8_t, 256> kClasses = makeClasses();

// The final return 0 only covers an out-of-range enum value, for which every byte would be
// escaped.
constexpr uint8_t allowedMask(URLComponent component) {
  switch (component) {
    case URLComponent::Userinfo: return Unreserved | SubDelim | Colon;
    case URLComponent::Path: return Unreserved | SubDelim | Colon | At | Slash;
    case URLComponent::Query: return Unreserved | SubDelim | Colon | At | Slash | Question;
    case URLComponent::Host: return Unreserved | SubDelim;
  }
  return 0;
}

constexpr char kUpperHex[] = "0123456789ABCDEF";

// For example, byte 0xE6 has high nibble 14 and low nibble 6, so it is written "%E6".
void appendByteEscape(std::string& out, unsigned char byte) {
  out += '%';
  out += kUpperHex[byte >> 4];
  out += kUpperHex[byte & 0xF];
}

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

Error controlCharacterError() { return Error("invalid control character in URL"); }

// The byte of a valid escape starting at text[i] ("%XX"), or -1.
int escapeAt(std::string_view text, size_t i) {
  // Two bytes must follow i. For "a%4" with i = 1, 1 + 2 >= 3, so the result is -1 and the "%" is
  // treated as a percent sign of its own.
  if (i + 2 >= text.size()) return -1;
  int high = hexDigitValue(text[i + 1]);
  int low = hexDigitValue(text[i + 2]);
  if (high < 0 || low < 0) return -1;
  return high * 16 + low;
}

}  // namespace

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isAllowedIn(URLComponent component, unsigned char byte) { return (kClasses[byte] & allowedMask(component)) != 0; }

Status appendEscaped(std::string& out, std::string_view text, URLComponent component) {
  const uint8_t mask = allowedMask(component);
  // runStart is the first byte not yet copied, and each disallowed byte flushes the run before it.
  size_t runStart = 0;  // bytes copied in runs, not one by one
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((kClasses[byte] & mask) != 0) continue;
    out.append(text.substr(runStart, i - runStart));
    runStart = i + 1;
    // A "%" that starts no escape is a percent sign of its own ("?q=100%"), escaped as browsers do.
    if (byte == '%' && escapeAt(text, i) >= 0) {
      out.append(text.substr(i, 3));
      // This skips the two hex digits. With the loop's ++i, i lands just after the escape, where
      // runStart now points.
      i += 2;
      runStart = i + 1;
      continue;
    }
    // Control bytes never pass the allow test, so any one of them fails the call. The bytes
    // already appended to out stay there.
    if (isControl(byte)) return std::unexpected(controlCharacterError());
    appendByteEscape(out, byte);
  }
  out.append(text.substr(runStart));
  return {};
}

Status appendCanonicallyEscaped(std::string& out, std::string_view text, URLComponent component) {
  // Escaping into a temporary leaves out untouched on failure. It also lets the second pass rely
  // on every "%" starting a valid escape.
  std::string escaped;
  if (Status status = appendEscaped(escaped, text, component); !status) return status;
  // Every "%" now starts a valid escape.
  for (size_t i = 0; i < escaped.size(); ++i) {
    const int byte = escaped[i] == '%' ? escapeAt(escaped, i) : -1;
    if (byte < 0) {
      out += escaped[i];
      continue;
    }
    // For example, "%7e" becomes "~", but "%2f" becomes "%2F" because "/" is not unreserved.
    if ((kClasses[byte] & Unreserved) != 0) {
      out += static_cast<char>(byte);
    } else {
      appendByteEscape(out, static_cast<unsigned char>(byte));
    }
    i += 2;
  }
  return {};
}

Status checkNoControlCharacter(std::string_view text) {
  for (char c : text) {
    if (isControl(static_cast<unsigned char>(c))) return std::unexpected(controlCharacterError());
  }
  return {};
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Runs without a "%" are copied whole.
  for (size_t i = 0; i < text.size();) {
    // find returns npos when no "%" is left, and clamping it to the size makes the append copy the
    // tail.
    const size_t percent = std::min(text.find('%', i), text.size());
    out.append(text.substr(i, percent - i));
    if (percent == text.size()) break;
    const int byte = escapeAt(text, percent);
    // An invalid escape keeps only its "%" here, and the bytes after it are copied as plain text
    // on the next round, so "%zz" stays "%zz".
    out += byte < 0 ? '%' : static_cast<char>(byte);
    i = percent + (byte < 0 ? 1 : 3);
  }
  return out;
}

std::optional<std::string> formDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      int byte = escapeAt(text, i);
      // Unlike percentDecode, a single bad escape makes the whole value fail.
      if (byte < 0) return std::nullopt;
      out += static_cast<char>(byte);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void appendFormEncoded(std::string& out, std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only unreserved bytes stay raw, so a literal "+" is written "%2B" and is not read back as a
    // space by formDecode.
    if ((kClasses[byte] & Unreserved) != 0) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      appendByteEscape(out, byte);
    }
  }
}

}  // namespace qm
