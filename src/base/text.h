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

}  // namespace qm
