#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct Utf8Char {
  char32_t CodePoint = 0;
  size_t Length = 0;  // bytes
};

// The character that starts at text[i]; nothing for a byte sequence that is
// not well-formed UTF-8 (overlong forms and surrogates included).
[[nodiscard]] std::optional<Utf8Char> decodeUtf8At(std::string_view text, size_t i);

// Appends a code point in UTF-8. Surrogates are written in the 3-byte form
// without complaint; callers that must not produce them replace them first.
void appendUtf8(std::string& out, std::uint32_t codePoint);

// The text in UTF-16, the form Windows takes at its system calls; nothing when
// the text is not well-formed UTF-8.
[[nodiscard]] std::optional<std::u16string> utf8ToUtf16(std::string_view text);

// UTF-16 text (a name the system handed out) in UTF-8; an unpaired surrogate
// becomes U+FFFD.
[[nodiscard]] std::string utf16ToUtf8(std::u16string_view text);

}  // namespace qm
