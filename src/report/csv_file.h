#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/file_io.h"

namespace qm::report {

// True when a CSV field must be written in double quotes: it holds a comma, a
// quote, CR or LF, starts with a Unicode white-space character, or is exactly
// a backslash and a full stop. An empty field never is.
[[nodiscard]] bool fieldNeedsQuotes(std::string_view field);

// True for a field that a spreadsheet would run as a formula: one starting
// with "=", "+", "-", "@", a tab or a carriage return, unless it is a signed
// whole number such as "-1". Site data reaches the
// reports (a sitemap's addresses are checked as listed), so such a field is
// written with a leading apostrophe, which spreadsheets show as text.
[[nodiscard]] bool startsLikeAFormula(std::string_view field);

// A CSV report file: UTF-8 with a byte-order mark, fields separated by commas,
// every record ended by LF. Rows go through a 4096-byte buffer; the first
// failure is kept and reported by Finish(). The file appears under its name
// only when Finish() succeeds: until then it is a temporary file beside it.
class CsvFile {
 public:
  static constexpr size_t kBufferSize = 4096;

  // Starts the file (replacing any earlier one when finished), mode 0666 less
  // the umask, and writes the byte-order mark.
  [[nodiscard]] static Result<CsvFile> Create(const std::string& path);

  CsvFile(CsvFile&& other) noexcept;
  CsvFile& operator=(CsvFile&&) = delete;
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;
  ~CsvFile();

  void WriteRecord(std::initializer_list<std::string_view> fields);
  // Flushes, closes and puts the file under its name; the first write, flush,
  // close or rename error, if any (the name is then left as it was).
  [[nodiscard]] Status Finish();
  // As Finish(), but puts the file under `path` (in the same folder) only when
  // nothing is there: false then, and the file can still be finished under
  // another name.
  [[nodiscard]] Result<bool> FinishIfFree(const std::string& path);

 private:
  CsvFile(ReplacingFile file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}

  void put(std::string_view bytes);
  void writeField(std::string_view field);
  void flush();
  void writeDirect(std::string_view bytes);

  ReplacingFile file_;
  std::string path_;
  char buffer_[kBufferSize];
  size_t used_ = 0;
  std::optional<Error> error_;
};

}  // namespace qm::report
