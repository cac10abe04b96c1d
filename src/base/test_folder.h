#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "base/path_text.h"

namespace qm {

// A fresh folder below the system's temporary folder for one test, removed
// with its content. Paths are UTF-8 text, as the file functions take them.
class TestFolder {
 public:
  TestFolder() {
    auto made = createUniqueDirectory(utf8FromPath(std::filesystem::temp_directory_path() / "quillmarsh-test-"));
    if (!made) throw std::runtime_error(made.error().Message());
    path_ = *made;
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(pathFromUtf8(path_), ignored);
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
