#include <iconv.h>

#include <cerrno>

#include "base/text_encoding.h"

namespace qm {
namespace {

// glibc's names for the encodings as browsers define them (Shift_JIS is Microsoft's
// code page 932, EUC-KR its 949, GBK read as its superset GB18030).
const char* iconvName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::UTF8: return "UTF-8";
    case TextEncoding::ShiftJIS: return "CP932";
    case TextEncoding::EUCJP: return "EUC-JP-MS";
    case TextEncoding::Windows1252: return "CP1252";
    case TextEncoding::GB18030: return "GB18030";
    case TextEncoding::Big5: return "BIG5-HKSCS";
    case TextEncoding::EUCKR: return "CP949";
  }
  return "CP1252";
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string decodeToUtf8(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::UTF8) return std::string(bytes);
  iconv_t converter = ::iconv_open("UTF-8", iconvName(encoding));
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);  // the C library lacks it
  std::string out;
  char buffer[1024];
  auto* in = const_cast<char*>(bytes.data());  // iconv's signature; it does not write through it
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t done = ::iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // An undefined or cut-off sequence: one replacement character, then the next byte.
    out += kReplacement;
    ++in;
    --inLeft;
  }
  ::iconv_close(converter);
  return out;
}

}  // namespace qm
