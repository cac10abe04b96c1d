#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

// The parts of a URL whose characters are escaped differently.
enum class URLComponent {
  Userinfo,  // unreserved, sub-delims, ":"
  Path,      // unreserved, sub-delims, ":", "@", "/"
  Query,     // as Path, plus "?"; also used for fragments
  Host,      // a registered name: unreserved, sub-delims
};

// The value of a hexadecimal digit, or -1.
[[nodiscard]] int hexDigitValue(char c);

// True for the bytes that may stand unescaped in `component`.
[[nodiscard]] bool isAllowedIn(URLComponent component, unsigned char byte);

// Appends `text` to `out` with every byte that may not stand in `component`
// written as "%XX" (upper-case hex), so raw UTF-8, spaces and the like become
// what a browser would send. An escape already written ("%xx") stays as it is;
// a "%" without two hex digits after it becomes "%25". Fails on a control character.
[[nodiscard]] Status appendEscaped(std::string& out, std::string_view text, URLComponent component);

// As appendEscaped, then in one form for comparing: an escaped unreserved character
// ("%7E") decoded, every other escape in upper-case hex. Two spellings of one address
// ("~" and "%7e", raw and escaped UTF-8) come out the same.
[[nodiscard]] Status appendCanonicallyEscaped(std::string& out, std::string_view text, URLComponent component);

// Fails on a control character, as appendEscaped does.
[[nodiscard]] Status checkNoControlCharacter(std::string_view text);

// Decodes every valid "%XX"; an invalid escape stays as written.
[[nodiscard]] std::string percentDecode(std::string_view text);

// Form decoding of one key or value: "+" is a space, "%XX" a byte. Empty on an invalid escape.
[[nodiscard]] std::optional<std::string> formDecode(std::string_view text);

// Form encoding: letters, digits and "-._~" stay, a space becomes "+", every other byte "%XX".
void appendFormEncoded(std::string& out, std::string_view text);

}  // namespace qm
