#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_io.h"
#include "report/csv_file.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"

namespace qm::report {
namespace {

// A disk that fills up mid-report: the earlier file keeps its content, no
// half-written file appears under the name and no temporary file is left.
TEST(CsvFileDiskFullTest, FailedWriteLeavesTheEarlierFileAndNoTemporary) {
  TempDir temp;
  std::string path = (temp.Path() / "report.csv").string();
  ASSERT_TRUE(writeFileAtomically(path, "earlier", 0644));
  {
    FileSizeLimit diskFull(64 * 1024);
    auto file = CsvFile::Create(path);
    ASSERT_TRUE(file) << file.error().Message();
    for (int i = 0; i < 10'000; ++i) file->WriteRecord({"https://example.invalid/page/" + std::to_string(i), "404"});
    auto finished = file->Finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().Message(), "write " + path + ": file too large");
  }
  EXPECT_EQ(readWholeFile(path).value_or(""), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace qm::report
