/*
 * Tests JsonRunResultStore against real files in a temporary folder. Each test gets a fresh store
 * from newRunResultStore in SetUp, writes through Save or SaveLinks or places raw bytes with
 * putFile, then reads back through Get, GetLinkTotals and GetReferences. Expected bytes come from
 * a golden file, from writeJson of the whole array, or from literal strings, which pins the exact
 * file format. Further cases cover paging bounds, the size cap, unsafe run ids, damaged files and
 * the full-decode fallback.
 */
#include "store/run_result_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unordered_map>

#include "base/file_io.h"
#include "model/json.h"
#include "store/store_errors.h"
#include "store/store_files.h"
#include "testing/file_mode.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Results differ only in TargetURL and FinalURL by n, so comparing against result(n) identifies
// each element by its index.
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

// Results 0 to count-1, in that order.
std::vector<CheckResult> results(int count) {
  std::vector<CheckResult> list;
  for (int i = 0; i < count; ++i) list.push_back(result(i));
  return list;
}

class RunResultStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store lives in "<temp>/results", which this call creates.
    auto made = newRunResultStore(temp_.Path().string());
    ASSERT_TRUE(made) << made.error().Message();
    store_ = std::move(*made);
  }

  void putFile(const std::string& runId, std::string_view bytes) {
    // Bypasses Save, so tests can place bytes that Save would never write.
    ASSERT_TRUE(writeFileAtomically(store_->FilePath(runId), bytes, 0644));
  }

  TempDir temp_;
  std::unique_ptr<JsonRunResultStore> store_;
};

// Covers a start page with an empty SourceURL and zero depth, a result without a status code, and
// text needing escapes, all compared with the golden file.
TEST_F(RunResultStoreTest, FileIsOneCompactArray) {
  CheckResult start = result(0);
  start.SourceURL = "";
  start.TargetURL = start.FinalURL = "https://shop.example/";
  start.Depth = 0;
  CheckResult timedOut;
  timedOut.SourceURL = "https://shop.example/";
  // A query with '&' and '<' in a URL checks that odd characters round-trip.
  timedOut.TargetURL = timedOut.FinalURL = "https://shop.example/a?x=1&y=<z>";
  timedOut.Result = timedOut.ResultDetail = kLabelTimeout;
  timedOut.Depth = 1;
  CheckResult missing;
  missing.SourceURL = "https://shop.example/";
  missing.TargetURL = missing.FinalURL = "https://cdn.example/ü.png";
  missing.URLType = kExternalResource;
  missing.StatusCode = 404;
  missing.Result = kLabel404;
  // Quotes and a backslash in a stored value must come back unchanged through Get.
  missing.ResultDetail = "\"quoted\"\\path";
  missing.Depth = 1;

  ASSERT_TRUE(store_->Save("run-1", {start, timedOut, missing}));
  auto golden = readWholeFile(QM_SOURCE_DIR "/src/store/testdata/results.json");
  ASSERT_TRUE(golden);
  // Byte-for-byte match with the golden file, so any change of field order, spacing or escaping
  // fails here.
  EXPECT_EQ(*readWholeFile(store_->FilePath("run-1")), *golden);
  EXPECT_TRUE(hasFileMode(store_->FilePath("run-1"), 0644));

  // The limit is far above the count, so the page is the whole run.
  auto page = store_->Get("run-1", 0, 5000);
  ASSERT_TRUE(page) << page.error().Message();
  EXPECT_EQ(page->Results, (std::vector<CheckResult>{start, timedOut, missing}));
  EXPECT_EQ(page->Total, 3);
}

// A run's references and redirects lie in a file of their own beside the results:
// one line of totals, then one line per referenced URL in the order of the results.
TEST_F(RunResultStoreTest, LinksFileHoldsTotalsThenEachURLsReferences) {
  std::vector<CheckResult> list = results(3);
  list.push_back(result(1));  // a URL listed twice is written once
  const std::string odd = "https://shop.example/p/2";
  LinkLedger ledger;
  ledger.AddReference(list[1].TargetURL, "https://shop.example/", "One <b>");
  ledger.AddReference(list[1].TargetURL, "https://shop.example/x", "");
  // Quotes and a newline in both members must survive the line format; the newline stays escaped,
  // so the line is not split.
  ledger.AddReference(odd, "https://shop.example/\"q\"", "\"Two\"\n");
  ledger.SetRedirectStatus(list[0].TargetURL, 301);
  // A URL that is not among the results: neither its count nor its references are written.
  ledger.AddReference("https://shop.example/not-checked", "https://shop.example/", "left out");
  ASSERT_TRUE(store_->SaveLinks("run-1", list, ledger));
  EXPECT_EQ(*readWholeFile(store_->LinksFilePath("run-1")),
            R"({"reference_counts":{"https://shop.example/p/1":2,"https://shop.example/p/2":1},)"
            R"("redirect_statuses":{"https://shop.example/p/0":301}})"
            "\n"
            R"({"target_url":"https://shop.example/p/1","references":[)"
            R"({"source_url":"https://shop.example/","link_text":"One \u003cb\u003e"},)"
            R"({"source_url":"https://shop.example/x","link_text":""}]})"
            "\n"
            R"({"target_url":"https://shop.example/p/2","references":[)"
            R"({"source_url":"https://shop.example/\"q\"","link_text":"\"Two\"\n"}]})"
            "\n");
  EXPECT_TRUE(hasFileMode(store_->LinksFilePath("run-1"), 0644));

  auto totals = store_->GetLinkTotals("run-1");
  ASSERT_TRUE(totals) << totals.error().Message();
  EXPECT_EQ(totals->ReferenceCounts.at(list[1].TargetURL), 2);
  EXPECT_EQ(totals->RedirectStatuses, (std::unordered_map<std::string, int64_t>{{list[0].TargetURL, 301}}));
  auto two = store_->GetReferences("run-1", odd, 0, 10);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->References, (std::vector<LinkReference>{{"https://shop.example/\"q\"", "\"Two\"\n"}}));
  // p/0 has a redirect but no references, so it reads as Total 0 with nothing listed.
  auto none = store_->GetReferences("run-1", list[0].TargetURL, 0, 10);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Total, 0);
  EXPECT_TRUE(none->References.empty());
}

// A run stored before references were kept has only its result file: it opens as
// before, and asking for its references says that it has none stored.
TEST_F(RunResultStoreTest, ARunWithoutLinksFileStillOpens) {
  auto golden = readWholeFile(QM_SOURCE_DIR "/src/store/testdata/results.json");
  ASSERT_TRUE(golden);
  // The golden file placed directly, with no links file beside it, as an older run would have.
  putFile("old-run", *golden);
  auto page = store_->Get("old-run", 0, 5000);
  ASSERT_TRUE(page) << page.error().Message();
  EXPECT_EQ(page->Total, 3);
  auto totals = store_->GetLinkTotals("old-run");
  ASSERT_FALSE(totals);
  EXPECT_TRUE(totals.error().Is(kErrNotFound));
  auto references = store_->GetReferences("old-run", page->Results[1].TargetURL, 0, 10);
  ASSERT_FALSE(references);
  EXPECT_TRUE(references.error().Is(kErrNotFound));
  // "../old-run" fails the id check before any file is touched.
  EXPECT_FALSE(store_->GetLinkTotals("../old-run"));
}

// A damaged or foreign file gives an error or nothing, never a crash.
TEST_F(RunResultStoreTest, DamagedLinksFilesAreErrorsOrEmpty) {
  const std::string url = "https://shop.example/p/1";
  // An empty file, text that is not JSON, an array, counts that are not an object, and a count
  // stored as text.
  for (std::string_view bytes : {"", "not json\n", "[1,2]\n", R"({"reference_counts":[1]})",
                                 "{\"reference_counts\":{\"https://shop.example/p/1\":\"x\"}}\n"}) {
    ASSERT_TRUE(writeFileAtomically(store_->LinksFilePath("bad"), bytes, 0644));
    auto references = store_->GetReferences("bad", url, 0, 10);
    // Each gives either an error or an empty page, depending on where the damage is found.
    EXPECT_TRUE(!references || (references->Total == 0 && references->References.empty())) << bytes;
  }
  ASSERT_TRUE(writeFileAtomically(
      store_->LinksFilePath("bad"),
      "{\"reference_counts\":{\"https://shop.example/p/1\":3}}\n"
      "{\"target_url\":\"https://shop.example/p/1\",\"references\":[7,{\"source_url\":1},{\"link_text\":\"t\"}]}\n",
      0644));
  auto references = store_->GetReferences("bad", url, 0, 10);
  ASSERT_TRUE(references);
  // Total is 3 from the totals line, although only two entries survive.
  EXPECT_EQ(references->Total, 3);
  // 7 is skipped, a numeric source_url reads as "", and a missing link_text reads as "".
  EXPECT_EQ(references->References, (std::vector<LinkReference>{{"", ""}, {"", "t"}}));
}

TEST_F(RunResultStoreTest, RunWithoutResultsIsTheEmptyArray) {
  ASSERT_TRUE(store_->Save("empty", {}));
  // Exactly the two bytes "[]".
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
  // Offset 2990 with limit 100 gives the last 10 results, and Total still counts all 3000.
  auto page = store_->Get("large", 2990, 100);
  ASSERT_TRUE(page) << page.error().Message();
  EXPECT_EQ(page->Total, 3000);
  EXPECT_EQ(page->Results.back(), many.back());
}

// Save and Get keep to one cap: a file at the cap is written and read, one past it is
// neither written (the run's earlier file stays) nor read.
TEST_F(RunResultStoreTest, SaveAndGetKeepToTheResultFileCap) {
  ASSERT_TRUE(store_->Save("three", results(3)));
  ASSERT_TRUE(store_->Save("four", results(4)));
  // The cap equals the exact size of a three-result file.
  JsonRunResultStore capped(store_->Dir(), readWholeFile(store_->FilePath("three"))->size());

  // At the cap exactly: bytes+1 equals the cap, so it is written.
  ASSERT_TRUE(capped.Save("run", results(3)));
  Status refused = capped.Save("run", results(4));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().Is(kErrFileTooLarge)) << refused.error().Message();
  // The refused Save left the earlier three-result file readable.
  auto kept = capped.Get("run", 0, 10);
  ASSERT_TRUE(kept) << kept.error().Message();
  EXPECT_EQ(kept->Total, 3);

  // "four" was written by the uncapped store, so Get refuses it by its size before reading.
  auto tooLarge = capped.Get("four", 0, 10);
  ASSERT_FALSE(tooLarge);
  EXPECT_TRUE(tooLarge.error().Is(kErrFileTooLarge)) << tooLarge.error().Message();
  EXPECT_NE(tooLarge.error().Message().find("上限"), std::string::npos) << tooLarge.error().Message();
  // No file whose name contains kTemporaryInfix remains after the refused Save.
  for (const auto& entry : fs::directory_iterator(store_->Dir())) {
    EXPECT_EQ(entry.path().filename().string().find(kTemporaryInfix), std::string::npos) << entry.path();
  }
}

TEST_F(RunResultStoreTest, Paging) {
  ASSERT_TRUE(store_->Save("run", results(12)));
  struct Case {
    int64_t Offset, Limit;
    std::vector<int> Expected;
  };
  // E.g. {10, 5} ends at min(12, 15), giving 10 and 11; {12, 5} starts at the end and gives
  // nothing.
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
  // "absent" has no file, and the rest fail isPlainFileId; all give the same bare NOT_FOUND
  // message.
  for (const char* runId : {"absent", "../results/run", "a/b", "a\\b", ".."}) {
    auto page = store_->Get(runId, 0, 10);
    ASSERT_FALSE(page) << runId;
    EXPECT_TRUE(page.error().Is(kErrNotFound)) << runId;
    EXPECT_EQ(page.error().Message(), "NOT_FOUND");
  }
  EXPECT_TRUE(store_->Save("../escaped", results(1)).error().Is(kErrNotFound));
  // The escaped path would have landed in the temp folder, one level above "results".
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
    // The message matches parseList's own, so Get adds no wrapping.
    EXPECT_EQ(page.error().Message(), decoded.error().Message());
  }
}

TEST_F(RunResultStoreTest, FilesOnlyTheFullDecodeAcceptsStillRead) {
  // A byte-order mark, a repeated key and a top-level null are outside the fast
  // path but valid to the decoder.
  putFile("bom", "\xEF\xBB\xBF[{\"depth\": 4}]");
  EXPECT_EQ(store_->Get("bom", 0, 10)->Results.at(0).Depth, 4);
  putFile("twice", R"([{"depth": "x", "depth": 2}, {}])");
  // Limit 1 takes one result, while Total still counts both.
  auto twice = store_->Get("twice", 0, 1);
  ASSERT_TRUE(twice) << twice.error().Message();
  EXPECT_EQ(twice->Results.at(0).Depth, 2);
  EXPECT_EQ(twice->Total, 2);
  // A top-level null decodes as an empty list.
  putFile("null", "null");
  EXPECT_EQ(store_->Get("null", 0, 10)->Total, 0);
}

TEST_F(RunResultStoreTest, UnreadableFileIsNotNotFound) {
  // A folder in the file's place exists, so the failure is a read error rather than kErrNotFound.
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

  // A plain file where the data folder should go makes creating "results" fail.
  ASSERT_TRUE(writeFileAtomically((temp.Path() / "file").string(), "x", 0644));
  auto failed = newRunResultStore((temp.Path() / "file").string());
  ASSERT_FALSE(failed);
  // rfind with position 0 tests whether the message starts with "mkdir ".
  EXPECT_EQ(failed.error().Message().rfind("mkdir ", 0), 0u) << failed.error().Message();
}

}  // namespace
}  // namespace qm
