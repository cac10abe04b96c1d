#pragma once

#include <string>
#include <string_view>

namespace qm {

// `text` without leading and trailing Unicode white space (UTF-8).
[[nodiscard]] std::string_view trimSpace(std::string_view text);

// `text` with the letters A to Z in lower case; other bytes (UTF-8 included) unchanged.
[[nodiscard]] inline std::string toLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Whether `a` and `b` are equal when the letters A to Z count as a to z.
[[nodiscard]] inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Whether `text` starts with `prefix`, the letters A to Z counting as a to z.
[[nodiscard]] inline bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Whether `text` ends with `suffix`, the letters A to Z counting as a to z.
[[nodiscard]] inline bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equalsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace qm
