#pragma once

#include <string>
#include <string_view>

namespace qm {

// ASCII lower case; other bytes (UTF-8 included) stay as they are.
[[nodiscard]] inline std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace qm
