#include <windows.h>

#include "base/text_encoding.h"
#include "base/utf8.h"

namespace qm {
namespace {

// The system's code pages for the encodings as browsers define them.
UINT codePage(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::UTF8: return CP_UTF8;
    case TextEncoding::ShiftJIS: return 932;
    case TextEncoding::EUCJP: return 20932;
    case TextEncoding::Windows1252: return 1252;
    case TextEncoding::GB18030: return 54936;
    case TextEncoding::Big5: return 950;
    case TextEncoding::EUCKR: return 949;
  }
  return 1252;
}

}  // namespace

std::string decodeToUtf8(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::UTF8) return std::string(bytes);
  if (bytes.empty()) return {};
  // Without MB_ERR_INVALID_CHARS undefined bytes become the code page's default character.
  const int inputLength = static_cast<int>(bytes.size());
  int length = ::MultiByteToWideChar(codePage(encoding), 0, bytes.data(), inputLength, nullptr, 0);
  if (length <= 0) return std::string(bytes);  // the system lacks the code page
  std::u16string wide(static_cast<size_t>(length), u'\0');
  ::MultiByteToWideChar(codePage(encoding), 0, bytes.data(), inputLength, reinterpret_cast<wchar_t*>(wide.data()),
                        length);
  return utf16ToUtf8(wide);
}

}  // namespace qm
