#pragma once

#include <string>
#include <string_view>

namespace qm {

// `text` with the letters A to Z in lower case; other bytes unchanged.
[[nodiscard]] inline std::string toLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace qm
