#include <windows.h>

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "normalizer/host.h"
#include "normalizer/idna.h"

namespace qm {
namespace {

// Characters that non-transitional processing keeps and transitional processing
// (the system's IdnToAscii on some Windows versions and under Wine) maps away:
// ß, final sigma, zero-width non-joiner and joiner.
bool isDeviation(char16_t c) { return c == 0x00DF || c == 0x03C2 || c == 0x200C || c == 0x200D; }

// Label separators that the mapping turns into '.'.
bool isLabelSeparator(char16_t c) { return c == u'.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

std::optional<std::u16string> callIdn(decltype(&::IdnToAscii) convert, std::u16string_view text) {
  const auto* input = reinterpret_cast<const wchar_t*>(text.data());
  const int inputLength = static_cast<int>(text.size());
  int length = convert(0, input, inputLength, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::u16string out(static_cast<size_t>(length), u'\0');
  if (convert(0, input, inputLength, reinterpret_cast<wchar_t*>(out.data()), length) != length) return std::nullopt;
  return out;
}

// The system's mapping of text without deviation characters, as lower-case ASCII.
std::optional<std::string> systemToAscii(std::u16string_view text) {
  auto ascii = callIdn(&::IdnToAscii, text);
  if (!ascii) return std::nullopt;
  std::string out;
  for (char16_t c : *ascii) {
    if (c >= 0x80) return std::nullopt;
    out += static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
  }
  return out;
}

// One label that holds deviation characters: the pieces between them mapped by
// the system, the deviation characters kept, the whole in its "xn--" form.
std::optional<std::string> labelKeepingDeviations(std::u16string_view label) {
  std::u16string mapped;
  size_t start = 0;
  while (start < label.size()) {
    if (isDeviation(label[start])) {
      mapped += label[start++];
      continue;
    }
    size_t end = start;
    while (end < label.size() && !isDeviation(label[end])) ++end;
    auto ascii = systemToAscii(label.substr(start, end - start));
    if (!ascii) return std::nullopt;
    auto piece = callIdn(&::IdnToUnicode, std::u16string(ascii->begin(), ascii->end()));
    if (!piece) return std::nullopt;
    mapped += *piece;
    start = end;
  }
  auto encoded = punycodeEncode(utf16ToUtf8(mapped));
  if (!encoded || encoded->size() + 4 > 63) return std::nullopt;
  return "xn--" + *encoded;
}

}  // namespace

std::optional<std::string> idnaToAscii(std::string_view utf8Host) {
  auto wide = utf8ToUtf16(utf8Host);
  if (!wide || wide->empty()) return std::nullopt;
  std::u16string_view host = *wide;
  if (std::none_of(host.begin(), host.end(), isDeviation)) return systemToAscii(host);
  std::string out;
  size_t start = 0;
  while (start <= host.size()) {
    size_t end = start;
    while (end < host.size() && !isLabelSeparator(host[end])) ++end;
    std::u16string_view label = host.substr(start, end - start);
    auto ascii = std::any_of(label.begin(), label.end(), isDeviation) ? labelKeepingDeviations(label)
                 : label.empty()                                      ? std::optional<std::string>("")
                                                                      : systemToAscii(label);
    if (!ascii) return std::nullopt;
    out += *ascii;
    if (end < host.size()) out += '.';
    start = end + 1;
  }
  return out;
}

}  // namespace qm
