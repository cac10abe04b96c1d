/*
 * Exercises JsonRunHistoryStore on a temporary data folder. The tests check the exact file format
 * against a golden file, the 50-row cap, List limits, setting aside unusable files, a null file
 * and a failing write. A second store on the same folder stands in for another process, to check
 * that concurrent saves lose no row and that a listing cannot move a save's file away.
 */
#include "store/run_history_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/file_io.h"
#include "testing/file_mode.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Every row shares these fields, so only the run ID tells rows apart.
RunHistory row(const std::string& runId) {
  RunHistory r;
  r.RunID = runId;
  r.ProfileName = "Shop";
  r.StartedAt = *Timestamp::ParseRfc3339("2025-03-01T09:00:00+09:00");
  r.ExecutionStatus = kStatusCompleted;
  return r;
}

std::vector<std::string> runIds(const std::vector<RunHistory>& rows) {
  std::vector<std::string> ids;
  for (const auto& r : rows) ids.push_back(r.RunID);
  return ids;
}

class RunHistoryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The "data" subfolder does not exist yet, so this also checks that the store creates it.
    auto made = newRunHistoryStore((temp_.Path() / "data").string());
    ASSERT_TRUE(made) << made.error().Message();
    store_ = std::move(*made);
  }

  fs::path historyFile() const { return temp_.Path() / "data" / "run_history.json"; }

  std::vector<std::string> listed(int limit) {
    auto rows = store_->List(limit);
    EXPECT_TRUE(rows) << rows.error().Message();
    return rows ? runIds(*rows) : std::vector<std::string>{};
  }

  TempDir temp_;
  std::unique_ptr<JsonRunHistoryStore> store_;
};

TEST_F(RunHistoryStoreTest, FileAppearsWithTheFirstRunInTheExactFormat) {
  EXPECT_TRUE(fs::is_directory(temp_.Path() / "data"));
  EXPECT_FALSE(fs::exists(historyFile()));
  EXPECT_TRUE(listed(50).empty());

  RunHistory older = row("run-1");
  older.StartedAt = *Timestamp::ParseRfc3339("2025-02-28T23:59:59Z");
  older.PagesChecked = 7;
  older.SavedFiles = TextList(std::vector<std::string>{});  // no reports: no key
  RunHistory newer = row("run-2");
  newer.ProfileName = "Shop <jp> & more";
  newer.StartedAt = *Timestamp::ParseRfc3339("2025-03-01T09:00:00.250+09:00");
  newer.ExecutionStatus = kStatusStoppedBlocked;
  newer.ProblemURLsUnique = 3;
  newer.PagesChecked = 120;
  newer.SavedFiles = {"/home/user/Downloads/Shop_20250301.csv", "/home/user/Downloads/Shop_20250301_detail.csv"};

  ASSERT_TRUE(store_->Save(older));
  ASSERT_TRUE(store_->Save(newer));

  // The comparison is byte for byte, so any change to the written format must update
  // testdata/history.json too.
  auto golden = readWholeFile(QM_SOURCE_DIR "/src/store/testdata/history.json");
  ASSERT_TRUE(golden);
  EXPECT_EQ(*readWholeFile(historyFile().string()), *golden);
  EXPECT_TRUE(hasFileMode(historyFile().string(), 0644));

  auto rows = store_->List(50);
  ASSERT_TRUE(rows);
  // The empty list was written with no key, so it reads back as a default TextList.
  older.SavedFiles = TextList();
  EXPECT_EQ(*rows, (std::vector<RunHistory>{newer, older}));
}

TEST_F(RunHistoryStoreTest, KeepsTheNewestFiftyRows) {
  // 51 saves exceed the cap by one, so only the oldest, run-1, is dropped.
  for (int i = 1; i <= 51; ++i) ASSERT_TRUE(store_->Save(row("run-" + std::to_string(i))));
  auto ids = listed(0);
  ASSERT_EQ(ids.size(), 50u);
  EXPECT_EQ(ids.front(), "run-51");
  EXPECT_EQ(ids.back(), "run-2");
}

TEST_F(RunHistoryStoreTest, ListLimit) {
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(store_->Save(row("run-" + std::to_string(i))));
  // Zero, a negative limit and any limit of 10 or more all give every row.
  for (int limit : {0, -1, 10, 11, 1000}) EXPECT_EQ(listed(limit).size(), 10u) << limit;
  EXPECT_EQ(listed(3), (std::vector<std::string>{"run-10", "run-9", "run-8"}));
  EXPECT_EQ(listed(1), std::vector<std::string>{"run-10"});
}

// An unusable file is kept aside under a dated name, never overwritten, and
// its new name is told once.
TEST_F(RunHistoryStoreTest, UnusableFileIsSetAsideAndTheHistoryStartsAfresh) {
  // Two bytes above kMaxFileBytes, this file fails on reading as too large rather than on
  // decoding.
  const std::string tooLarge = "[" + std::string(JsonRunHistoryStore::kMaxFileBytes, ' ') + "]";
  // The cases are a truncated array, an object instead of an array, non-object elements, a field
  // of the wrong type, and an oversized file.
  for (const std::string& bytes : {std::string("[{\"run_id\": \"a\""), std::string("{\"run_id\": \"a\"}"),
                                   std::string("[1, 2]"), std::string("[{\"pages_checked\": \"7\"}]"), tooLarge}) {
    SCOPED_TRACE(bytes.substr(0, 30));
    // A fresh folder for each case keeps earlier set-aside files out of the way.
    fs::remove_all(temp_.Path() / "data");
    fs::create_directories(temp_.Path() / "data");
    ASSERT_TRUE(writeFileAtomically(historyFile().string(), bytes, 0644));
    EXPECT_FALSE(store_->TakeSetAsideName());

    ASSERT_TRUE(store_->Save(row("fresh")));
    EXPECT_EQ(listed(50), std::vector<std::string>{"fresh"});

    auto name = store_->TakeSetAsideName();
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->starts_with("run_history.unreadable-") && name->ends_with(".json")) << *name;
    // The set-aside file must hold the original bytes unchanged.
    EXPECT_EQ(readWholeFile((temp_.Path() / "data" / *name).string()).value_or(""), bytes);
    // The name is handed out only once.
    EXPECT_FALSE(store_->TakeSetAsideName());
  }
}

TEST_F(RunHistoryStoreTest, ListingSetsAnUnusableFileAsideToo) {
  for (int i = 0; i < 2; ++i) {  // two in the same second get two names
    ASSERT_TRUE(writeFileAtomically(historyFile().string(), "[1]", 0644));
    EXPECT_TRUE(listed(50).empty());
    // The damaged file is renamed away, not rewritten, so nothing is left at the history path.
    EXPECT_FALSE(fs::exists(historyFile()));
  }
  std::vector<std::string> setAside;
  for (const auto& entry : fs::directory_iterator(temp_.Path() / "data")) {
    std::string name = entry.path().filename().string();
    // Only the lock file stays beside the set-aside files, so it is skipped in the count.
    if (name != "run_history.json.lock") setAside.push_back(name);
  }
  EXPECT_EQ(setAside.size(), 2u);
  EXPECT_TRUE(store_->TakeSetAsideName());
}

TEST_F(RunHistoryStoreTest, NullFileIsAnEmptyHistory) {
  // A top-level null is an empty history, and Save then writes just the new row.
  ASSERT_TRUE(writeFileAtomically(historyFile().string(), "null", 0644));
  ASSERT_TRUE(store_->Save(row("first")));
  EXPECT_EQ(listed(50), std::vector<std::string>{"first"});
}

TEST_F(RunHistoryStoreTest, WriteFailureIsReturned) {
  // Reading a folder fails with an error that is not not-found, so List shows no rows while Save
  // returns the failure.
  fs::create_directory(historyFile());  // a folder where the file belongs
  EXPECT_TRUE(listed(50).empty());
  EXPECT_FALSE(store_->Save(row("lost")));
}

// Half the writers use a second store on the same file, as another process would.
TEST_F(RunHistoryStoreTest, ConcurrentSavesLoseNoRow) {
  // The second store shares only the file and its lock with the first, as a separate process
  // would.
  auto other = newRunHistoryStore((temp_.Path() / "data").string());
  ASSERT_TRUE(other);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      JsonRunHistoryStore& store = t % 2 == 0 ? *store_ : **other;
      for (int i = 0; i < 10; ++i) EXPECT_TRUE(store.Save(row(std::to_string(t) + "-" + std::to_string(i))));
    });
  }
  for (auto& thread : threads) thread.join();
  // 40 rows stay under the 50-row cap, so every save must show up.
  EXPECT_EQ(listed(0).size(), 40u);
}

// The window lists the history while a command-line run ends and saves its row, both
// finding the file damaged. The listing sets the file aside too, without the lock that
// the save holds: the save's own rename then fails, or the listing moves the save's new
// file away. The row must be kept. The damaged file is large (1.4 MB) so that both are
// reading it at once.
TEST_F(RunHistoryStoreTest, ASaveKeepsItsRowWhileAnotherProgramListsADamagedFile) {
  std::string damaged = "[";
  // About 20000 valid rows before one bad element make decoding slow and fail only at the end, so
  // the two readers overlap.
  for (int i = 0; i < 20'000; ++i) damaged += R"({"run_id":"r)" + std::to_string(i) + R"(","pages_checked":1},)";
  damaged += R"({"pages_checked":"damaged"}])";
  ASSERT_LT(damaged.size(), JsonRunHistoryStore::kMaxFileBytes);
  ASSERT_TRUE(writeFileAtomically(historyFile().string(), damaged, 0644));
  auto window = newRunHistoryStore((temp_.Path() / "data").string());
  ASSERT_TRUE(window);

  std::thread listing([&] { (void)(*window)->List(50); });
  // The short sleep lets the listing start reading before the save asks for the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Status saved = store_->Save(row("cli-run"));
  listing.join();
  EXPECT_TRUE(saved) << saved.error().Message();
  // Only the new row remains, because the damaged rows went aside with the file.
  EXPECT_EQ(listed(50), std::vector<std::string>{"cli-run"});
}

TEST(NewRunHistoryStoreTest, AFileWhereTheDataFolderBelongsFails) {
  TempDir temp;
  ASSERT_TRUE(writeFileAtomically((temp.Path() / "data").string(), "x", 0644));
  // With a file where a parent folder belongs, creating "sub" fails, and the error names the
  // cause.
  auto store = newRunHistoryStore((temp.Path() / "data" / "sub").string());
  ASSERT_FALSE(store);
  EXPECT_NE(store.error().Message().find("not a directory"), std::string::npos) << store.error().Message();
}

}  // namespace
}  // namespace qm
