/*
 * Runs Generator::Save through the GeneratorTest fixture and compares its reports with golden CSV
 * files. Further cases cover ref_count taken from recorded references, nothing written when CSV is
 * off, a run with no problems, numbered names on repeat runs and on concurrent writers, profile
 * names made fit for file names, long names, and output folders under the home folder or
 * impossible to create.
 */
#include "report/generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "report/generator_test_fixture.h"
#include "testing/file_mode.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Problem report first, then detail, both stamped with the summary's local start date.
TEST_F(GeneratorTest, WritesBothReportsInTheExactFormat) {
  auto saved = save(goldenResults());
  ASSERT_FALSE(saved.Err) << saved.Err->Message();
  EXPECT_EQ(saved.Paths, (std::vector<std::string>{inOut("Shop_20250301.csv"), inOut("Shop_20250301_detail.csv")}));
  EXPECT_EQ(readText(saved.Paths[0]), readText(QM_SOURCE_DIR "/src/report/testdata/problems.csv"));
  EXPECT_EQ(readText(saved.Paths[1]), readText(QM_SOURCE_DIR "/src/report/testdata/detail.csv"));
  // The output folder made for the reports is expected to have mode 0755.
  EXPECT_TRUE(hasFileMode(outDir(), 0755));
}

// ref_count counts the references the run recorded to each URL, beyond the one
// result a crawl keeps per URL; a URL without recorded references counts its results.
TEST_F(GeneratorTest, ProblemReportCountsRecordedReferences) {
  const std::string home = "https://shop.example/";
  // Five distinct pages reference the missing URL, so its recorded total is 5.
  for (const char* page : {"", "b", "c", "d", "e"}) links_.AddReference(home + "missing", home + page, "text");
  links_.AddReference(home + "missing", home + "e", "text");  // the same pair again counts once
  // Only the missing URL's row is expected to change with these references.
  links_.AddReference("https://slow.example/", home, "slow");
  auto saved = save(goldenResults());
  ASSERT_FALSE(saved.Err);
  std::string golden = readText(QM_SOURCE_DIR "/src/report/testdata/problems.csv");
  std::string expected = golden;
  // The golden counts 3 results for the missing URL; its 5 recorded references now take their
  // place.
  expected.replace(expected.find("404,404,3,"), 10, "404,404,5,");
  // Fails if the replacement did not change the text, so the comparison below is no
  // golden-to-golden check.
  EXPECT_NE(expected, golden);
  EXPECT_EQ(readText(saved.Paths[0]), expected);
  EXPECT_EQ(readText(saved.Paths[1]), readText(QM_SOURCE_DIR "/src/report/testdata/detail.csv"));
}

TEST_F(GeneratorTest, CsvOffWritesNothing) {
  output_.CSV = false;
  auto saved = save(goldenResults());
  EXPECT_FALSE(saved.Err);
  EXPECT_TRUE(saved.Paths.empty());
  // Save returns before expanding the folder, so not even the folder is made.
  EXPECT_FALSE(fs::exists(outDir()));
}

TEST_F(GeneratorTest, OnlyTheDetailReportWithoutProblems) {
  auto saved = save({result("", "https://shop.example/", kInternalHTML, "ok", "200", 0, true)});
  ASSERT_FALSE(saved.Err);
  EXPECT_EQ(saved.Paths, std::vector<std::string>{inOut("Shop_20250301_detail.csv")});
  EXPECT_FALSE(fs::exists(inOut("Shop_20250301.csv")));

  // Empty results still write the detail header; the name left by the first call is taken, so this
  // one gets "(1)".
  auto empty = save({});
  ASSERT_FALSE(empty.Err);
  ASSERT_EQ(empty.Paths, std::vector<std::string>{inOut("Shop_20250301_detail(1).csv")});
  EXPECT_EQ(readText(empty.Paths[0]),
            "\xEF\xBB\xBFsource_url,target_url,url_type,result,result_detail,depth,is_crawl_target\n");
}

TEST_F(GeneratorTest, RepeatedRunsOnOneDayAreNumbered) {
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 3; ++i) {
    auto saved = save(goldenResults());
    ASSERT_FALSE(saved.Err);
    runs.push_back(saved.Paths);
  }
  EXPECT_EQ(runs, (std::vector<std::vector<std::string>>{
                      {inOut("Shop_20250301.csv"), inOut("Shop_20250301_detail.csv")},
                      {inOut("Shop_20250301(1).csv"), inOut("Shop_20250301_detail(1).csv")},
                      {inOut("Shop_20250301(2).csv"), inOut("Shop_20250301_detail(2).csv")},
                  }));
  // The earlier reports are untouched.
  EXPECT_EQ(readText(runs[0][0]), readText(runs[2][0]));
}

// Two programs on two data folders (the window and a scheduled run) may finish runs of
// the same profile name at once into one output folder: each keeps its own reports.
TEST_F(GeneratorTest, TwoReportsWrittenAtOnceNeverReplaceEachOther) {
  std::vector<CheckResult> many;
  // One hundred thousand results, half of them 404, make both reports large so the two writes
  // overlap.
  for (int i = 0; i < 100'000; ++i) {
    many.push_back(result("https://shop.example/", "https://shop.example/p/" + std::to_string(i), kInternalHTML,
                          i % 2 == 0 ? "ok" : "404", "", 1, true));
  }
  ports::SavedReports first;
  ports::SavedReports second;
  // A second Generator on the same summary, ledger and folder, as another program would be.
  Generator other;
  std::thread window([&] { first = save(many); });
  second = other.Save("other-run", summary_, many, links_, output_);
  window.join();
  ASSERT_FALSE(first.Err || second.Err);

  std::set<std::string> paths(first.Paths.begin(), first.Paths.end());
  paths.insert(second.Paths.begin(), second.Paths.end());
  // Each run's problem and detail report under its own name, four in all.
  EXPECT_EQ(paths.size(), 4u) << "both runs were given the same report names";
  EXPECT_EQ(std::distance(fs::directory_iterator(outDir()), fs::directory_iterator()), 4);
}

TEST_F(GeneratorTest, ProfileNameIsMadeSafeForFileNames) {
  summary_.ProfileName = "a/b: c*d?\"e\"<f>|g\\h 日本";
  // The expected paths show a timeout result counts as a problem, so both reports appear.
  auto saved = save({result("", "https://x.example/", "", "timeout", "timeout", 0, false)});
  ASSERT_FALSE(saved.Err);
  EXPECT_EQ(saved.Paths, (std::vector<std::string>{inOut("a_b__c_d__e__f__g_h_日本_20250301.csv"),
                                                   inOut("a_b__c_d__e__f__g_h_日本_20250301_detail.csv")}));
}

// Nothing limits a profile name's length: 90 Japanese characters (270 bytes) are a
// legal name, and the run's reports must still be written.
TEST_F(GeneratorTest, ALongProfileNameStillGetsItsReports) {
  summary_.ProfileName.clear();
  for (int i = 0; i < 90; ++i) summary_.ProfileName += "あ";
  auto saved = save(goldenResults());
  EXPECT_FALSE(saved.Err) << saved.Err->Message();
  ASSERT_EQ(saved.Paths.size(), 2u);
  // The paths are UTF-8 text, so they are turned into native paths before checking.
  for (const auto& path : saved.Paths) EXPECT_TRUE(fs::exists(pathFromUtf8(path))) << path;
}

TEST_F(GeneratorTest, OutputFolderFromTheHomeFolder) {
  auto results = std::vector<CheckResult>{result("", "https://shop.example/", kInternalHTML, "ok", "200", 0, true)};
  const fs::path home = temp_.Path();
  struct Case {
    std::string Configured;
    fs::path Folder;
  };
  // "~/reports/../csv/" resolves to home/csv with the ".." and trailing slash removed; "~/" is the
  // home folder itself.
  for (const auto& c : {Case{"~/reports/../csv/", home / "csv"}, Case{"~/", home}}) {
    output_.OutputDir = c.Configured;
    auto saved = save(results);
    ASSERT_FALSE(saved.Err) << c.Configured << ": " << saved.Err->Message();
    ASSERT_EQ(saved.Paths.size(), 1u);
    EXPECT_EQ(saved.Paths[0], utf8FromPath(c.Folder / "Shop_20250301_detail.csv")) << c.Configured;
    EXPECT_TRUE(fs::exists(pathFromUtf8(saved.Paths[0])));
  }

  // Without a home folder "~/csv" cannot be expanded, so Save fails before writing anything.
  home_.Set(std::nullopt);
  output_.OutputDir = "~/csv";
  auto saved = save(results);
  EXPECT_TRUE(saved.Err);
  EXPECT_TRUE(saved.Paths.empty());
}

TEST_F(GeneratorTest, OutputFolderThatCannotBeMadeWritesNothing) {
  // A file stands where the output folder would be, so its "sub" folder cannot be created.
  ASSERT_TRUE(writeFileAtomically(outDir(), "a file", 0644));
  output_.OutputDir = inOut("sub");
  auto saved = save(goldenResults());
  ASSERT_TRUE(saved.Err);
  EXPECT_TRUE(saved.Paths.empty());
}

}  // namespace
}  // namespace qm
