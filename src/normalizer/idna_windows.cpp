#include <windows.h>

#include <string>

#include "base/utf8.h"
#include "normalizer/idna.h"

namespace qm {

std::optional<std::string> idnaToAscii(std::string_view utf8Host) {
  auto wide = utf8ToUtf16(std::string(utf8Host));
  if (!wide || wide->empty()) return std::nullopt;
  const auto* input = reinterpret_cast<const wchar_t*>(wide->data());
  const int inputLength = static_cast<int>(wide->size());
  int length = ::IdnToAscii(0, input, inputLength, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring ascii(static_cast<size_t>(length), L'\0');
  if (::IdnToAscii(0, input, inputLength, ascii.data(), length) != length) return std::nullopt;
  std::string out;
  for (wchar_t c : ascii) {
    if (c >= 0x80) return std::nullopt;
    out += static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
  }
  return out;
}

}  // namespace qm
