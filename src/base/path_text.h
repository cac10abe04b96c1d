#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qm {

// std::filesystem paths to and from UTF-8, the form paths take inside the
// program. (path::string() and a path made from a char string use the ANSI
// code page on Windows, which cannot hold every name.)
[[nodiscard]] inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::u8string(utf8.begin(), utf8.end());
}
[[nodiscard]] inline std::string utf8FromPath(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

}  // namespace qm
