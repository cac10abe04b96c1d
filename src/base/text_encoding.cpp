/*
 * Maps a charset label to a TextEncoding. It trims Unicode white space from the label, lowers the
 * ASCII letters and compares the result with a fixed table of lower-case labels. The first exact
 * match wins. Any label not in the table, the empty one included, gives nullopt.
 */
#include "base/text_encoding.h"

#include <array>
#include <utility>

#include "base/text.h"

namespace qm {

std::optional<TextEncoding> encodingForLabel(std::string_view label) {
  // Browsers' labels for these encodings (the WHATWG Encoding Standard's table).
  static constexpr std::array<std::pair<std::string_view, TextEncoding>, 48> kLabels{{
      {"utf-8", TextEncoding::UTF8},
      {"utf8", TextEncoding::UTF8},
      {"unicode-1-1-utf-8", TextEncoding::UTF8},
      {"csshiftjis", TextEncoding::ShiftJIS},
      {"ms932", TextEncoding::ShiftJIS},
      {"ms_kanji", TextEncoding::ShiftJIS},
      {"shift-jis", TextEncoding::ShiftJIS},
      {"shift_jis", TextEncoding::ShiftJIS},
      {"sjis", TextEncoding::ShiftJIS},
      {"windows-31j", TextEncoding::ShiftJIS},
      {"x-sjis", TextEncoding::ShiftJIS},
      {"cseucpkdfmtjapanese", TextEncoding::EUCJP},
      {"euc-jp", TextEncoding::EUCJP},
      {"x-euc-jp", TextEncoding::EUCJP},
      {"ansi_x3.4-1968", TextEncoding::Windows1252},
      {"ascii", TextEncoding::Windows1252},
      {"cp1252", TextEncoding::Windows1252},
      {"cp819", TextEncoding::Windows1252},
      {"csisolatin1", TextEncoding::Windows1252},
      {"ibm819", TextEncoding::Windows1252},
      {"iso-8859-1", TextEncoding::Windows1252},
      {"iso-ir-100", TextEncoding::Windows1252},
      {"iso8859-1", TextEncoding::Windows1252},
      {"iso88591", TextEncoding::Windows1252},
      {"iso_8859-1", TextEncoding::Windows1252},
      {"iso_8859-1:1987", TextEncoding::Windows1252},
      {"l1", TextEncoding::Windows1252},
      {"latin1", TextEncoding::Windows1252},
      {"us-ascii", TextEncoding::Windows1252},
      {"windows-1252", TextEncoding::Windows1252},
      {"x-cp1252", TextEncoding::Windows1252},
      {"chinese", TextEncoding::GB18030},
      {"csgb2312", TextEncoding::GB18030},
      {"gb18030", TextEncoding::GB18030},
      {"gb2312", TextEncoding::GB18030},
      {"gbk", TextEncoding::GB18030},
      {"x-gbk", TextEncoding::GB18030},
      {"big5", TextEncoding::Big5},
      {"big5-hkscs", TextEncoding::Big5},
      {"cn-big5", TextEncoding::Big5},
      {"csbig5", TextEncoding::Big5},
      {"x-x-big5", TextEncoding::Big5},
      {"cseuckr", TextEncoding::EUCKR},
      {"euc-kr", TextEncoding::EUCKR},
      {"ks_c_5601-1987", TextEncoding::EUCKR},
      {"korean", TextEncoding::EUCKR},
      {"windows-949", TextEncoding::EUCKR},
      {"iso-ir-149", TextEncoding::EUCKR},
  }};
  // For example, " Shift_JIS " trims to "Shift_JIS" and lowers to "shift_jis", which matches the
  // ShiftJIS entry. Only A to Z are lowered, so a label with any other letter in a different case
  // finds no entry.
  std::string name = toLowerAscii(trimSpace(label));
  for (const auto& [known, encoding] : kLabels) {
    // This is a linear scan, and each label appears once in the table, so the order of the entries
    // does not change the result.
    if (name == known) return encoding;
  }
  return std::nullopt;
}

}  // namespace qm
