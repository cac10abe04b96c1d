#include "store/run_result_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_io.h"
#include "model/json.h"
#include "store/store_errors.h"
#include "store/store_files.h"
#include "testing/file_mode.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

CheckResult result(int n) {
  CheckResult r;
  r.SourceURL = "https://shop.example/";
  r.TargetURL = "https://shop.example/p/" + std::to_string(n);
  r.FinalURL = r.TargetURL;
  r.URLType = kInternalHTML;
  r.StatusCode = 200;
  r.Result = kLabelOK;
  r.ResultDetail = "200";
  r.Depth = 1;
  r.IsCrawlTarget = true;
  return r;
}

std::vector<CheckResult> results(int count) {
  std::vector<CheckResult> list;
  for (int i = 0; i < count; ++i) list.push_back(result(i));
  return list;
}

class RunResultStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = newRunResultStore(temp_.Path().string());
    ASSERT_TRUE(made) << made.error().Message();
    store_ = std::move(*made);
  }

  void putFile(const std::string& runId, std::string_view bytes) {
    ASSERT_TRUE(writeFileAtomically(store_->FilePath(runId), bytes, 0644));
  }

  TempDir temp_;
  std::unique_ptr<JsonRunResultStore> store_;
};

TEST_F(RunResultStoreTest, FileIsOneCompactArray) {
  CheckResult start = result(0);
  start.SourceURL = "";
  start.TargetURL = start.FinalURL = "https://shop.example/";
  start.Depth = 0;
  CheckResult timedOut;
  timedOut.SourceURL = "https://shop.example/";
  timedOut.TargetURL = timedOut.FinalURL = "https://shop.example/a?x=1&y=<z>";
  timedOut.Result = timedOut.ResultDetail = kLabelTimeout;
  timedOut.Depth = 1;
  CheckResult missing;
  missing.SourceURL = "https://shop.example/";
  missing.TargetURL = missing.FinalURL = "https://cdn.example/ü.png";
  missing.URLType = kExternalResource;
  missing.StatusCode = 404;
  missing.Result = kLabel404;
  missing.ResultDetail = "\"quoted\"\\path";
  missing.Depth = 1;

  ASSERT_TRUE(store_->Save("run-1", {start, timedOut, missing}));
  auto golden = readWholeFile(QM_SOURCE_DIR "/src/store/testdata/results.json");
  ASSERT_TRUE(golden);
  EXPECT_EQ(*readWholeFile(store_->FilePath("run-1")), *golden);
  EXPECT_TRUE(hasFileMode(store_->FilePath("run-1"), 0644));

  auto page = store_->Get("run-1", 0, 5000);
  ASSERT_TRUE(page) << page.error().Message();
  EXPECT_EQ(page->Results, (std::vector<CheckResult>{start, timedOut, missing}));
  EXPECT_EQ(page->Total, 3);
}

TEST_F(RunResultStoreTest, RunWithoutResultsIsTheEmptyArray) {
  ASSERT_TRUE(store_->Save("empty", {}));
  EXPECT_EQ(*readWholeFile(store_->FilePath("empty")), "[]");
  auto page = store_->Get("empty", 0, 5000);
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->Results.empty());
  EXPECT_EQ(page->Total, 0);
}

TEST_F(RunResultStoreTest, ALargeRunIsWrittenInPiecesAsOneArray) {
  std::vector<CheckResult> many = results(3000);  // several write pieces
  ASSERT_TRUE(store_->Save("large", many));
  Json whole = Json::array();
  for (const CheckResult& r : many) whole.push_back(toJson(r));
  EXPECT_EQ(*readWholeFile(store_->FilePath("large")), writeJson(whole, JsonStyle::Compact));
  auto page = store_->Get("large", 2990, 100);
  ASSERT_TRUE(page) << page.error().Message();
  EXPECT_EQ(page->Total, 3000);
  EXPECT_EQ(page->Results.back(), many.back());
}

TEST_F(RunResultStoreTest, Paging) {
  ASSERT_TRUE(store_->Save("run", results(12)));
  struct Case {
    int64_t Offset, Limit;
    std::vector<int> Expected;
  };
  const Case cases[] = {
      {0, 5000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {10, 5, {10, 11}},
      {3, 2, {3, 4}},
      {12, 5, {}},
      {40, 5, {}},
      {0, 0, {}},
      {-3, 2, {0, 1}},  // nothing passes a negative value; it counts as 0
      {5, -1, {}},
  };
  for (const auto& c : cases) {
    auto page = store_->Get("run", c.Offset, c.Limit);
    ASSERT_TRUE(page) << c.Offset << "," << c.Limit;
    std::vector<CheckResult> expected;
    for (int n : c.Expected) expected.push_back(result(n));
    EXPECT_EQ(page->Results, expected) << c.Offset << "," << c.Limit;
    EXPECT_EQ(page->Total, 12) << c.Offset << "," << c.Limit;
  }
}

TEST_F(RunResultStoreTest, MissingFileAndUnsafeIdsAreNotFound) {
  for (const char* runId : {"absent", "../results/run", "a/b", "a\\b", ".."}) {
    auto page = store_->Get(runId, 0, 10);
    ASSERT_FALSE(page) << runId;
    EXPECT_TRUE(page.error().Is(kErrNotFound)) << runId;
    EXPECT_EQ(page.error().Message(), "NOT_FOUND");
  }
  EXPECT_TRUE(store_->Save("../escaped", results(1)).error().Is(kErrNotFound));
  EXPECT_FALSE(fs::exists(temp_.Path() / "escaped.json"));
}

TEST_F(RunResultStoreTest, InvalidFilesGiveTheDecoderErrorUnwrapped) {
  const char* files[] = {
      R"({"source_url": "x"})",             // an object instead of an array
      R"([{"source_url": "x"}, 5])",        // an element that is no object
      R"([{"depth": "1"}])",                // a field of the wrong type
      R"([{"depth": 1}, {"depth": 1.5}])",  // ... also outside the page asked for
      R"([{"depth": 1})",                   // cut short
      "",                                   // empty
  };
  for (const char* bytes : files) {
    putFile("bad", bytes);
    auto page = store_->Get("bad", 0, 1);
    ASSERT_FALSE(page) << bytes;
    EXPECT_FALSE(page.error().Is(kErrNotFound)) << bytes;
    EXPECT_FALSE(page.error().Is(kErrLoadFailure)) << bytes;
    EXPECT_FALSE(page.error().Is(kErrConflict)) << bytes;
    auto decoded = store::parseList<CheckResult>(bytes);
    ASSERT_FALSE(decoded) << bytes;
    EXPECT_EQ(page.error().Message(), decoded.error().Message());
  }
}

TEST_F(RunResultStoreTest, FilesOnlyTheFullDecodeAcceptsStillRead) {
  // A byte-order mark, a repeated key and a top-level null are outside the fast
  // path but valid to the decoder.
  putFile("bom", "\xEF\xBB\xBF[{\"depth\": 4}]");
  EXPECT_EQ(store_->Get("bom", 0, 10)->Results.at(0).Depth, 4);
  putFile("twice", R"([{"depth": "x", "depth": 2}, {}])");
  auto twice = store_->Get("twice", 0, 1);
  ASSERT_TRUE(twice) << twice.error().Message();
  EXPECT_EQ(twice->Results.at(0).Depth, 2);
  EXPECT_EQ(twice->Total, 2);
  putFile("null", "null");
  EXPECT_EQ(store_->Get("null", 0, 10)->Total, 0);
}

TEST_F(RunResultStoreTest, UnreadableFileIsNotNotFound) {
  fs::create_directory(store_->FilePath("folder"));
  auto page = store_->Get("folder", 0, 10);
  ASSERT_FALSE(page);
  EXPECT_FALSE(page.error().Is(kErrNotFound));
  EXPECT_NE(page.error().Message().find("is a directory"), std::string::npos) << page.error().Message();
}

TEST(NewRunResultStoreTest, CreatesTheFolderOrFailsUnchanged) {
  TempDir temp;
  auto made = newRunResultStore((temp.Path() / "data").string());
  ASSERT_TRUE(made);
  EXPECT_TRUE(fs::is_directory(temp.Path() / "data" / "results"));

  ASSERT_TRUE(writeFileAtomically((temp.Path() / "file").string(), "x", 0644));
  auto failed = newRunResultStore((temp.Path() / "file").string());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message().rfind("mkdir ", 0), 0u) << failed.error().Message();
}

}  // namespace
}  // namespace qm
