/*
 * Checks which CSV fields get quotes and that CsvFile writes its bytes exactly: formula guarding,
 * quoting, records larger than the buffer, replacement of an earlier file and a failing Create.
 */
#include "report/csv_file.h"

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "testing/temp_dir.h"

namespace qm::report {
namespace {

TEST(CsvFieldTest, QuotedExactlyWhenNeeded) {
  struct Case {
    std::string Field;
    bool Quoted;
  };
  // Invalid and cut UTF-8 reads as U+FFFD, so "\xFF bad" and "\xE3\x80" stay unquoted.
  const Case cases[] = {
      {"", false},          {"plain", false},    {"a,b", true},
      {"say \"hi\"", true}, {"a\rb", true},      {"a\nb", true},
      {" lead", true},      {"\tlead", true},    {"\v", true},
      {"\u3000全角", true},                                                    // ideographic space
      {"\u00A0nbsp", true},                                                    // no-break space
      {"\u0085x", true},                                                       // next line
      {"\u2003em", true},   {"\u205Fx", true},   {"\u200Bzero-width", false},  // not white space
      {"trailing ", false}, {"in side", false},  {"\\.", true},
      {"\\..", false},      {".\\", false},      {"\\", false},
      {"\xFF bad", false},  {"\xE3\x80", false},  // a cut ideographic space
      {"日本", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fieldNeedsQuotes(c.Field), c.Quoted) << c.Field;
}

// Addresses come from the site: a cell a spreadsheet would run is written as text.
TEST(CsvFileTest, FieldsThatStartLikeAFormulaAreWrittenAsText) {
  TempDir temp;
  std::string path = (temp.Path() / "f.csv").string();
  auto file = CsvFile::Create(path);
  ASSERT_TRUE(file);
  // The HYPERLINK field gets its apostrophe and is then quoted for its commas and quotes; "-1" and
  // "+7" stay as written, "-" alone is guarded, a lone apostrophe is untouched and the empty field
  // writes nothing between its commas.
  file->WriteRecord({"=HYPERLINK(\"http://x.invalid\",\"a\")", "+1+2", "-A1", "@SUM(A1)", "\tcmd", "\rcr", "a=b", "",
                     "'", "-1", "+7", "-"});
  ASSERT_TRUE(file->Finish());
  EXPECT_EQ(
      *readWholeFile(path),
      "\xEF\xBB\xBF"
      "\"'=HYPERLINK(\"\"http://x.invalid\"\",\"\"a\"\")\",'+1+2,'-A1,'@SUM(A1),'\tcmd,\"'\rcr\",a=b,,',-1,+7,'-\n");
}

TEST(CsvFileTest, RecordsLongerThanTheBufferArriveWhole) {
  TempDir temp;
  std::string path = (temp.Path() / "long.csv").string();
  std::string quoteHeavy;
  // Every seventh character is a quote, 429 in all, so the field is written as 3431 bytes and two
  // rows already pass the 4096-byte buffer, making flushes fall inside a record.
  for (int i = 0; i < 3000; ++i) quoteHeavy += i % 7 == 0 ? "\"" : "x";
  std::string expectedField = "\"";
  for (char c : quoteHeavy) expectedField += c == '"' ? "\"\"" : std::string(1, c);
  expectedField += "\"";

  auto file = CsvFile::Create(path);
  ASSERT_TRUE(file) << file.error().Message();
  std::string expected = "\xEF\xBB\xBF";
  for (int row = 0; row < 5; ++row) {
    file->WriteRecord({quoteHeavy, std::to_string(row), ""});
    expected += expectedField + "," + std::to_string(row) + ",\n";
  }
  ASSERT_TRUE(file->Finish());
  EXPECT_EQ(*readWholeFile(path), expected);
}

TEST(CsvFileTest, ReplacesEarlierContent) {
  TempDir temp;
  std::string path = (temp.Path() / "old.csv").string();
  // The earlier content is longer, so leftover bytes would show if the file were written over in
  // place rather than replaced.
  ASSERT_TRUE(writeFileAtomically(path, "old content that is longer", 0644));
  auto file = CsvFile::Create(path);
  ASSERT_TRUE(file);
  file->WriteRecord({"a", "b"});
  ASSERT_TRUE(file->Finish());
  EXPECT_EQ(*readWholeFile(path),
            "\xEF\xBB\xBF"
            "a,b\n");
}

TEST(CsvFileTest, CreateFailureIsReported) {
  TempDir temp;
  // The parent folder does not exist, so Create itself fails.
  EXPECT_FALSE(CsvFile::Create((temp.Path() / "missing" / "x.csv").string()));
}

}  // namespace
}  // namespace qm::report
