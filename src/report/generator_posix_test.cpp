#include <gtest/gtest.h>

#include <filesystem>

#include "report/generator_test_fixture.h"
#include "testing/file_size_limit.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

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

// Without a configured folder the reports go to Downloads in the home folder.
TEST_F(GeneratorTest, EmptyOutputFolderIsDownloadsInTheHomeFolder) {
  output_.OutputDir = "";
  auto saved = save({result("", "https://shop.example/", kInternalHTML, "ok", "200", 0, true)});
  ASSERT_FALSE(saved.Err) << saved.Err->Message();
  EXPECT_EQ(saved.Paths, std::vector<std::string>{(temp_.Path() / "Downloads" / "Shop_20250301_detail.csv").string()});
  EXPECT_TRUE(fs::exists(saved.Paths[0]));
}

}  // namespace
}  // namespace qm
