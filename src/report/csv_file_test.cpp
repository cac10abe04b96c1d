#include "report/csv_file.h"

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "testing/temp_dir.h"

namespace qm::report {
namespace {

TEST(CsvFieldTest, QuotedExactlyWhenNeeded) {
  struct Case {
    std::string field;
    bool quoted;
  };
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
  for (const auto& c : cases) EXPECT_EQ(fieldNeedsQuotes(c.field), c.quoted) << c.field;
}

TEST(CsvFileTest, RecordsLongerThanTheBufferArriveWhole) {
  TempDir temp;
  std::string path = (temp.path() / "long.csv").string();
  std::string quoteHeavy;
  for (int i = 0; i < 3000; ++i) quoteHeavy += i % 7 == 0 ? "\"" : "x";
  std::string expectedField = "\"";
  for (char c : quoteHeavy) expectedField += c == '"' ? "\"\"" : std::string(1, c);
  expectedField += "\"";

  auto file = CsvFile::create(path);
  ASSERT_TRUE(file) << file.error().message();
  std::string expected = "\xEF\xBB\xBF";
  for (int row = 0; row < 5; ++row) {
    file->writeRecord({quoteHeavy, std::to_string(row), ""});
    expected += expectedField + "," + std::to_string(row) + ",\n";
  }
  ASSERT_TRUE(file->finish());
  EXPECT_EQ(*readWholeFile(path), expected);
}

TEST(CsvFileTest, ReplacesEarlierContent) {
  TempDir temp;
  std::string path = (temp.path() / "old.csv").string();
  ASSERT_TRUE(writeFileAtomically(path, "old content that is longer", 0644));
  auto file = CsvFile::create(path);
  ASSERT_TRUE(file);
  file->writeRecord({"a", "b"});
  ASSERT_TRUE(file->finish());
  EXPECT_EQ(*readWholeFile(path),
            "\xEF\xBB\xBF"
            "a,b\n");
}

TEST(CsvFileTest, WriteFailureIsReported) {
  auto file = CsvFile::create("/dev/full");
  ASSERT_TRUE(file) << file.error().message();
  file->writeRecord({"a", "b"});
  auto finished = file->finish();
  ASSERT_FALSE(finished);
  EXPECT_NE(finished.error().message().find("/dev/full"), std::string::npos) << finished.error().message();
}

TEST(CsvFileTest, CreateFailureIsReported) {
  TempDir temp;
  EXPECT_FALSE(CsvFile::create((temp.path() / "missing" / "x.csv").string()));
}

}  // namespace
}  // namespace qm::report
