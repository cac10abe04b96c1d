/*
 * Writes CSV records to a ReplacingFile through a fixed buffer, guarding fields that look like
 * formulas and quoting only when a field requires it. Create writes the byte-order mark;
 * WriteRecord passes each field through writeField to put, which fills buffer_ and, when full,
 * hands it to flush and writeDirect. The first write failure is kept in error_ and turns every
 * later write into nothing. Finish or FinishIfFree must come last: both flush what is buffered
 * before committing.
 */
#include "report/csv_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace qm::report {
namespace {

// The first character of `text` as a code point; invalid UTF-8 gives U+FFFD,
// which is no white space.
char32_t firstCodePoint(std::string_view text) {
  // Bytes past the end read as 0, so a cut sequence fails the continuation test instead of reading
  // outside the text: "\xE3\x80" gives U+FFFD.
  auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  unsigned lead = byte(0);
  auto continuation = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
  if (lead < 0x80) return lead;
  // Leads 0xC0 and 0xC1 are left out because they could only encode overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) return ((lead & 0x1F) << 6) | (byte(1) & 0x3F);
  if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
    char32_t code = ((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    // Rejects overlong three-byte forms (below U+0800) and UTF-16 surrogates.
    if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) return code;
  }
  return 0xFFFD;  // four-byte characters are never white space
}

// Unicode's White_Space characters.
bool isUnicodeSpace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    // U+2000 to U+200A; the zero-width space U+200B falls outside and is no white space.
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool startsLikeAFormula(std::string_view field) {
  if (field.empty() || std::string_view("=+-@\t\r").find(field.front()) == std::string_view::npos) return false;
  // A signed whole number ("-1") is a value, not a formula.
  std::string_view digits = field.substr(1);
  // "-1" and "+7" have only digits after the sign and stay values; "-" alone and "-A1" are
  // guarded.
  return digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

bool fieldNeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  // Only the first character matters, so "trailing " stays unquoted.
  return isUnicodeSpace(firstCodePoint(field));
}

Result<CsvFile> CsvFile::Create(const std::string& path) {
  auto file = ReplacingFile::Create(path);
  if (!file) return std::unexpected(file.error());
  CsvFile csv(std::move(*file), path);
  // Goes straight to the file, not through the buffer; a failure here lands in error_ and is
  // reported by Finish.
  csv.writeDirect(kByteOrderMark);
  return csv;
}

CsvFile::CsvFile(CsvFile&& other) noexcept
    : file_(std::move(other.file_)),
      path_(std::move(other.path_)),
      used_(other.used_),
      error_(std::move(other.error_)) {
  // Only the used_ bytes of the buffer hold data, so only those are copied.
  std::memcpy(buffer_, other.buffer_, used_);
}

CsvFile::~CsvFile() = default;

void CsvFile::writeDirect(std::string_view bytes) {
  // Once a failure is kept nothing more is written, so error_ stays the first failure.
  if (error_) return;
  if (auto written = file_.Write(bytes); !written) error_ = written.error();
}

void CsvFile::flush() {
  writeDirect(std::string_view(buffer_, used_));
  used_ = 0;
}

void CsvFile::put(std::string_view bytes) {
  while (!error_ && !bytes.empty()) {
    // A field larger than the buffer goes through in pieces: 5000 bytes into an empty buffer flush
    // 4096 and leave 904 buffered.
    size_t take = std::min(bytes.size(), kBufferSize - used_);
    std::memcpy(buffer_ + used_, bytes.data(), take);
    used_ += take;
    bytes.remove_prefix(take);
    if (used_ == kBufferSize) flush();
  }
}

void CsvFile::writeField(std::string_view field) {
  // Quoting is decided on the guarded text, so "\rcr" becomes "'\rcr" and is still quoted for its
  // CR.
  std::string guarded;
  if (startsLikeAFormula(field)) {
    guarded = "'";
    guarded += field;
    field = guarded;
  }
  if (!fieldNeedsQuotes(field)) {
    put(field);
    return;
  }
  put("\"");
  // Each quote is written followed by a second one: say "hi" becomes "say ""hi""" inside the outer
  // quotes.
  for (size_t quote; (quote = field.find('"')) != std::string_view::npos; field.remove_prefix(quote + 1)) {
    put(field.substr(0, quote + 1));
    put("\"");
  }
  put(field);
  put("\"");
}

void CsvFile::WriteRecord(std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    // A comma goes before every field but the first; an empty list writes only the LF.
    if (!first) put(",");
    first = false;
    writeField(field);
  }
  put("\n");
}

Status CsvFile::Finish() {
  flush();
  if (error_) return std::unexpected(*error_);  // the temporary file goes with this object
  return file_.Commit();
}

Result<bool> CsvFile::FinishIfFree(const std::string& path) {
  flush();
  if (error_) return std::unexpected(*error_);
  // False from CommitIfFree means the name was taken; the file is still uncommitted and can be
  // tried under another name.
  return file_.CommitIfFree(path);
}

}  // namespace qm::report
