#include "base/text_encoding.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(TextEncodingTest, LabelsAsBrowsersReadThem) {
  const std::pair<const char*, std::optional<TextEncoding>> cases[] = {
      {"Shift_JIS", TextEncoding::ShiftJIS},
      {" windows-31j ", TextEncoding::ShiftJIS},
      {"x-sjis", TextEncoding::ShiftJIS},
      {"EUC-JP", TextEncoding::EUCJP},
      {"iso-8859-1", TextEncoding::Windows1252},
      {"us-ascii", TextEncoding::Windows1252},
      {"gb2312", TextEncoding::GB18030},
      {"UTF-8", TextEncoding::UTF8},
      {"utf8", TextEncoding::UTF8},
      {"iso-2022-jp", std::nullopt},
      {"klingon", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [label, expected] : cases) EXPECT_EQ(encodingForLabel(label), expected) << label;
}

TEST(TextEncodingTest, DecodesToUtf8WithReplacementForUndefinedBytes) {
  // "ソ" ends in the byte of '\', "表" in '\' too; "日本" in EUC-JP; "é" in windows-1252.
  EXPECT_EQ(decodeToUtf8("/\x83\x5C/\x95\x5C.html", TextEncoding::ShiftJIS), "/ソ/表.html");
  EXPECT_EQ(decodeToUtf8("\xC6\xFC\xCB\xDC", TextEncoding::EUCJP), "日本");
  EXPECT_EQ(decodeToUtf8("caf\xE9", TextEncoding::Windows1252), "café");
  EXPECT_EQ(decodeToUtf8("日本", TextEncoding::UTF8), "日本");
  // A lead byte at the end, cut from its trail byte, is not lost silently nor does it stop the rest.
  std::string cut = decodeToUtf8("a\x83", TextEncoding::ShiftJIS);
  EXPECT_EQ(cut.substr(0, 1), "a");
  EXPECT_GT(cut.size(), 1u);
  EXPECT_EQ(decodeToUtf8("", TextEncoding::ShiftJIS), "");
}

}  // namespace
}  // namespace qm
