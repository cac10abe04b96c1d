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

// `text` without leading and trailing ASCII white space (blank, tab, line breaks, form feed, vertical tab).
[[nodiscard]] inline std::string_view trimAsciiSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
}

}  // namespace qm
