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

}  // namespace qm
