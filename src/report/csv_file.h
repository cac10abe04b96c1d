#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm::report {

// True when a CSV field must be written in double quotes: it holds a comma, a
// quote, CR or LF, starts with a Unicode white-space character, or is exactly
// a backslash and a full stop. An empty field never is.
[[nodiscard]] bool fieldNeedsQuotes(std::string_view field);

// A CSV report file: UTF-8 with a byte-order mark, fields separated by commas,
// every record ended by LF. Rows go through a 4096-byte buffer; the first
// failure is kept and reported by Finish().
class CsvFile {
 public:
  static constexpr size_t kBufferSize = 4096;

  // Creates the file (or empties it), mode 0666 less the umask, and writes the byte-order mark.
  [[nodiscard]] static Result<CsvFile> Create(const std::string& path);

  CsvFile(CsvFile&& other) noexcept;
  CsvFile& operator=(CsvFile&&) = delete;
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;
  ~CsvFile();

  void WriteRecord(std::initializer_list<std::string_view> fields);
  // Flushes and closes; the first write, flush or close error, if any.
  [[nodiscard]] Status Finish();

 private:
  CsvFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  void put(std::string_view bytes);
  void writeField(std::string_view field);
  void flush();
  void writeDirect(std::string_view bytes);

  int fd_ = -1;
  std::string path_;
  char buffer_[kBufferSize];
  size_t used_ = 0;
  std::optional<Error> error_;
};

}  // namespace qm::report
