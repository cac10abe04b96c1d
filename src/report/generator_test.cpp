#include "report/generator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "base/file_io.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

CheckResult result(std::string source, std::string target, std::string type, std::string label, std::string detail,
                   int64_t depth, bool crawlTarget) {
  CheckResult r;
  r.SourceURL = std::move(source);
  r.TargetURL = std::move(target);
  r.FinalURL = r.TargetURL + "#final";  // in neither report
  r.URLType = std::move(type);
  r.StatusCode = 999;  // in neither report
  r.Result = std::move(label);
  r.ResultDetail = std::move(detail);
  r.Depth = depth;
  r.IsCrawlTarget = crawlTarget;
  r.AnchorText = "anchor";  // in neither report
  return r;
}

// The rows of testdata/detail.csv.
std::vector<CheckResult> goldenResults() {
  const std::string home = "https://shop.example/";
  return {
      result("", home, kInternalHTML, "ok", "200", 0, true),
      result(home, home + "missing", kInternalHTML, "404", "404", 1, true),
      result(home + "b", home + "missing", kInternalHTML, "404", "404", 2, true),
      result(home + "c", home + "missing", kInternalHTML, "404", "404", 2, true),
      result(home, "https://cdn.example/a,b.png", kExternalResource, "5xx", "redirect_limit (302)", 1, false),
      result(home, "https://slow.example/", "", "timeout", "timeout", 1, false),
      result(home, home + "q", "odd_type", "blocked", "blocked (403)", 1, false),
      result(" " + home + "lead", "https://partner.example/", kExternalHTML, "404", "say \"hi\"", 2, false),
      result("\\.", home + "img.png", kInternalResource, "5xx", "\u3000全角", 1, false),
      result(home + "c", home + "img.png", kInternalResource, "5xx", "server", 1, false),
      result(home, home + "about", kInternalHTML, "ok", "\u00A0nbsp", 1, true),
      result(home, home + "text", kInternalHTML, "ok", "two\nlines", 1, true),
      result(home, home + "cr", kInternalHTML, "ok", "a\rb", 1, true),
      result(home, home + "slash", kInternalHTML, "ok", "\\..", 1, true),
      result(home, home + "trail", kInternalHTML, "ok", "trailing ", -1, true),
  };
}

std::string readText(const std::string& path) {
  auto bytes = readWholeFile(path);
  EXPECT_TRUE(bytes) << path;
  return bytes ? *bytes : std::string();
}

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    if (home != nullptr) savedHome_ = home;
    ::setenv("HOME", temp_.Path().c_str(), 1);
    summary_.ProfileName = "Shop";
    // 00:30 in Tokyo is still the day before in UTC: the local date names the files.
    summary_.StartedAt = *Timestamp::ParseRfc3339("2025-03-01T00:30:00+09:00");
    output_.CSV = true;
    output_.OutputDir = outDir();
  }

  void TearDown() override {
    if (savedHome_) {
      ::setenv("HOME", savedHome_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

  std::string outDir() const { return (temp_.Path() / "out").string(); }
  std::string inOut(const std::string& name) const { return outDir() + "/" + name; }

  ports::SavedReports save(const std::vector<CheckResult>& results) {
    return generator_.Save("run-id", summary_, results, output_);
  }

  TempDir temp_;
  std::optional<std::string> savedHome_;
  Generator generator_;
  CheckSummary summary_;
  OutputConfig output_;
};

TEST_F(GeneratorTest, WritesBothReportsInTheExactFormat) {
  auto saved = save(goldenResults());
  ASSERT_FALSE(saved.Err) << saved.Err->Message();
  EXPECT_EQ(saved.Paths, (std::vector<std::string>{inOut("Shop_20250301.csv"), inOut("Shop_20250301_detail.csv")}));
  EXPECT_EQ(readText(saved.Paths[0]), readText(QM_SOURCE_DIR "/src/report/testdata/problems.csv"));
  EXPECT_EQ(readText(saved.Paths[1]), readText(QM_SOURCE_DIR "/src/report/testdata/detail.csv"));
  struct stat info{};
  ASSERT_EQ(::stat(outDir().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(GeneratorTest, CsvOffWritesNothing) {
  output_.CSV = false;
  auto saved = save(goldenResults());
  EXPECT_FALSE(saved.Err);
  EXPECT_TRUE(saved.Paths.empty());
  EXPECT_FALSE(fs::exists(outDir()));
}

TEST_F(GeneratorTest, OnlyTheDetailReportWithoutProblems) {
  auto saved = save({result("", "https://shop.example/", kInternalHTML, "ok", "200", 0, true)});
  ASSERT_FALSE(saved.Err);
  EXPECT_EQ(saved.Paths, std::vector<std::string>{inOut("Shop_20250301_detail.csv")});
  EXPECT_FALSE(fs::exists(inOut("Shop_20250301.csv")));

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

TEST_F(GeneratorTest, ProfileNameIsMadeSafeForFileNames) {
  summary_.ProfileName = "a/b: c*d?\"e\"<f>|g\\h 日本";
  auto saved = save({result("", "https://x.example/", "", "timeout", "timeout", 0, false)});
  ASSERT_FALSE(saved.Err);
  EXPECT_EQ(saved.Paths, (std::vector<std::string>{inOut("a_b__c_d__e__f__g_h_日本_20250301.csv"),
                                                   inOut("a_b__c_d__e__f__g_h_日本_20250301_detail.csv")}));
}

TEST_F(GeneratorTest, OutputFolderFromTheHomeFolder) {
  auto results = std::vector<CheckResult>{result("", "https://shop.example/", kInternalHTML, "ok", "200", 0, true)};
  const std::string home = temp_.Path().string();
  struct Case {
    std::string Configured, Folder;
  };
  for (const auto& c : {Case{"", home + "/Downloads"}, Case{"~/reports/../csv/", home + "/csv"}, Case{"~/", home}}) {
    output_.OutputDir = c.Configured;
    auto saved = save(results);
    ASSERT_FALSE(saved.Err) << c.Configured << ": " << saved.Err->Message();
    ASSERT_EQ(saved.Paths.size(), 1u);
    EXPECT_EQ(saved.Paths[0], c.Folder + "/Shop_20250301_detail.csv") << c.Configured;
    EXPECT_TRUE(fs::exists(saved.Paths[0]));
  }

  ::unsetenv("HOME");
  output_.OutputDir = "~/csv";
  auto saved = save(results);
  EXPECT_TRUE(saved.Err);
  EXPECT_TRUE(saved.Paths.empty());
}

TEST_F(GeneratorTest, OutputFolderThatCannotBeMadeWritesNothing) {
  ASSERT_TRUE(writeFileAtomically(outDir(), "a file", 0644));
  output_.OutputDir = outDir() + "/sub";
  auto saved = save(goldenResults());
  ASSERT_TRUE(saved.Err);
  EXPECT_TRUE(saved.Paths.empty());
}

// A disk that fills up while writing: the problem report (535 bytes) fails
// under a 300-byte limit, the detail report (1,260 bytes) under an 800-byte one.
// A failed report leaves neither its name nor a temporary file behind.
TEST_F(GeneratorTest, FailedProblemReportStopsBeforeTheDetailReport) {
  fs::create_directories(outDir());
  ports::SavedReports saved;
  {
    FileSizeLimit diskFull(300);
    saved = save(goldenResults());
  }
  ASSERT_TRUE(saved.Err);
  EXPECT_NE(saved.Err->Message().find("file too large"), std::string::npos) << saved.Err->Message();
  EXPECT_TRUE(saved.Paths.empty());
  EXPECT_TRUE(fs::is_empty(outDir()));
}

TEST_F(GeneratorTest, FailedDetailReportKeepsTheProblemReportPath) {
  fs::create_directories(outDir());
  ports::SavedReports saved;
  {
    FileSizeLimit diskFull(800);
    saved = save(goldenResults());
  }
  ASSERT_TRUE(saved.Err);
  EXPECT_EQ(saved.Paths, std::vector<std::string>{inOut("Shop_20250301.csv")});
  EXPECT_EQ(readText(inOut("Shop_20250301.csv")), readText(QM_SOURCE_DIR "/src/report/testdata/problems.csv"));
  EXPECT_EQ(std::distance(fs::directory_iterator(outDir()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace qm
