#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qm {

struct Utf8Char {
  char32_t codePoint = 0;
  size_t length = 0;  // bytes
};

// The character that starts at text[i]; nothing for a byte sequence that is
// not well-formed UTF-8 (overlong forms and surrogates included).
[[nodiscard]] std::optional<Utf8Char> decodeUtf8At(std::string_view text, size_t i);

}  // namespace qm
