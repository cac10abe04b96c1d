/*
 * Quotes text for error messages by walking it byte by byte. Printable ASCII is copied with quotes
 * and backslashes escaped, and other ASCII bytes get a named or hex escape. A longer sequence is
 * decoded as UTF-8 and kept only when its code point is not in the invisible set. Undecodable
 * bytes are written one at a time as \xhh, so quoting never fails.
 */
#include "normalizer/quote.h"

#include <cstdio>

#include "base/utf8.h"

namespace qm {
namespace {

// Spaces other than the ASCII blank, format and control characters, private
// use and non-characters: they would be invisible or ambiguous in a message.
bool isInvisible(char32_t cp) {
  // Everything below 0xA1 counts as invisible, so C1 controls and the no-break space are escaped.
  return cp < 0xA1 || cp == 0xAD || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) ||
         (cp >= 0x205F && cp <= 0x206F) || cp == 0x3000 || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
         cp == 0xFFFE || cp == 0xFFFF || (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xE0000 && cp <= 0xE007F) ||
         cp >= 0xF0000;
}

void appendFormatted(std::string& out, const char* format, unsigned value) {
  char buffer[16];
  // The formats used print at most ten characters, e.g. "\U" plus eight digits, so the buffer
  // holds them with the terminator.
  int length = std::snprintf(buffer, sizeof buffer, format, value);
  out.append(buffer, static_cast<size_t>(length));
}

}  // namespace

std::string quoteText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
      ++i;
      continue;
    }
    if (byte < 0x80) {
      static constexpr char kNamed[] = "\a\b\f\n\r\t\v";
      static constexpr char kLetters[] = "abfnrtv";
      // A match's offset in kNamed picks its letter in kLetters, e.g. '\n' at offset 3 gives 'n'.
      // Every other byte, NUL included, takes \xhh.
      const char* named = byte == 0 ? nullptr : std::char_traits<char>::find(kNamed, 7, c);
      if (named != nullptr) {
        out += '\\';
        out += kLetters[named - kNamed];
      } else {
        appendFormatted(out, "\\x%02x", byte);
      }
      ++i;
      continue;
    }
    auto ch = decodeUtf8At(text, i);
    if (!ch) {
      appendFormatted(out, "\\x%02x", byte);
      ++i;
      continue;
    }
    if (!isInvisible(ch->CodePoint)) {
      out.append(text.substr(i, ch->Length));
    } else {
      // Code points above 0xFFFF take eight hex digits after \U, e.g. 0xF0000 gives "\U000f0000".
      appendFormatted(out, ch->CodePoint > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(ch->CodePoint));
    }
    i += ch->Length;
  }
  out += '"';
  return out;
}

}  // namespace qm
