/*
 * Converts between UTF-8 and UTF-16 one code point at a time. decodeUtf8At reads and checks one
 * character, utf8ToUtf16 walks a string with it and splits code points above U+FFFF into surrogate
 * pairs, and utf16ToUtf8 joins pairs back together and writes each code point with appendUtf8.
 */
#include "base/utf8.h"

namespace qm {

std::optional<Utf8Char> decodeUtf8At(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // The lead byte sets the length: below 0x80 is one byte, 110xxxxx two, 1110xxxx three and
  // 11110xxx four. Any other lead, including a continuation byte, gives 0 and is refused. i must
  // be below text.size(), as text[i] is read unchecked.
  const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) return std::nullopt;
  // Keeps only the lead's payload bits. For example 0xC3 0xA9 has length 2 and mask 0x1F, which
  // gives 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Indexed by length, the least code point each length may carry; a smaller value is an overlong
  // form.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Utf8Char{cp, length};
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<std::u16string> utf8ToUtf16(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto c = decodeUtf8At(text, i);
    if (!c) return std::nullopt;
    if (c->CodePoint < 0x10000) {
      wide += static_cast<char16_t>(c->CodePoint);
    } else {
      // For example U+1F600 gives above = 0xF600, a high unit of 0xD800 + 0x3D = 0xD83D and a low
      // unit of 0xDC00 + 0x200 = 0xDE00.
      char32_t above = c->CodePoint - 0x10000;
      wide += static_cast<char16_t>(0xD800 + (above >> 10));
      wide += static_cast<char16_t>(0xDC00 + (above & 0x3FF));
    }
    i += c->Length;
  }
  return wide;
}

std::string utf16ToUtf8(std::u16string_view text) {
  constexpr std::uint32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    std::uint32_t unit = text[i];
    // A high surrogate forms a pair only with a low one directly after it, and then both units are
    // consumed.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
      ++i;
    } else {
      appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
  }
  return out;
}

}  // namespace qm
