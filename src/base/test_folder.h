#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/file_io.h"

namespace qm {

// The std::filesystem form of a UTF-8 path, for a test to look at the very
// names the code under test made.
inline std::filesystem::path fsPath(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }
inline std::string utf8Path(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// A fresh folder below the system's temporary folder for one test, removed
// with its content. Paths are UTF-8 text, as the file functions take them.
class TestFolder {
 public:
  TestFolder() {
    auto made = createUniqueDirectory(utf8Path(std::filesystem::temp_directory_path() / "quillmarsh-test-"));
    if (!made) throw std::runtime_error(made.error().Message());
    path_ = *made;
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(fsPath(path_), ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  [[nodiscard]] const std::string& Path() const { return path_; }
  // A path inside the folder; `name` may hold '/'.
  [[nodiscard]] std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace qm
