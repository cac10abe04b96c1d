// Stored files that are damaged, foreign or merely large: every read ends, in bounded
// memory and time. Each read runs in a child process, so a read that exhausts memory
// or never ends fails the test instead of the test program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/file_io.h"
#include "store/run_history_store.h"
#include "store/run_result_store.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How a read in a child process came out.
enum class Outcome { Refused, Read, Threw, Died, TimedOut };

const char* describe(Outcome outcome) {
  switch (outcome) {
    case Outcome::Refused: return "refused";
    case Outcome::Read: return "read";
    case Outcome::Threw: return "threw (out of memory)";
    case Outcome::Died: return "died of a signal";
    case Outcome::TimedOut: return "did not end before the deadline";
  }
  return "?";
}

// Runs `read` (true: the file was taken) in a child whose address space is bounded, so
// that an unbounded read fails alike whatever the system's overcommit.
Outcome readInChild(const std::function<bool()>& read, std::chrono::seconds deadline) {
  pid_t child = ::fork();
  if (child < 0) return Outcome::Died;
  if (child == 0) {
    rlimit bound{rlim_t{8} << 30, rlim_t{8} << 30};
    ::setrlimit(RLIMIT_AS, &bound);
    try {
      _exit(read() ? static_cast<int>(Outcome::Read) : static_cast<int>(Outcome::Refused));
    } catch (...) {
      _exit(static_cast<int>(Outcome::Threw));
    }
  }
  int status = 0;
  for (auto until = std::chrono::steady_clock::now() + deadline; ::waitpid(child, &status, WNOHANG) == 0;) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return Outcome::TimedOut;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(status) ? static_cast<Outcome>(WEXITSTATUS(status)) : Outcome::Died;
}

class StoreLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the bound allows";
#endif
  }
  TempDir temp_;
};

// A result file far larger than any run (a sparse terabyte, no disk used) is refused by
// its size, not read whole.
TEST_F(StoreLimitsTest, AResultFileBeyondAnyRunIsRefusedNotReadWhole) {
  auto store = newRunResultStore(temp_.Path().string());
  ASSERT_TRUE(store);
  const std::string path = (*store)->FilePath("huge");
  ASSERT_TRUE(writeFileAtomically(path, "[", 0644));
  fs::resize_file(path, uintmax_t{1} << 40);

  Outcome outcome = readInChild([&] { return static_cast<bool>((*store)->Get("huge", 0, 10)); }, 60s);
  EXPECT_STREQ(describe(outcome), describe(Outcome::Refused));
}

// One object with a great many keys, "{"k0":0,"k1":0,...}", within the file's size cap.
std::string wideObject(size_t keys, const std::string& keyPrefix) {
  std::string text = "{";
  for (size_t i = 0; i < keys; ++i) {
    if (i > 0) text += ',';
    text += '"' + keyPrefix + std::to_string(i) + "\":1";
  }
  return text + "}";
}

// A large run's links file starts with one object holding a count for each of its
// URLs; each result page the window asks for reads it. 400,000 URLs (15 MB, a quarter
// of the cap) read within seconds, not minutes.
TEST_F(StoreLimitsTest, TheLinkTotalsOfALargeRunReadInBoundedTime) {
  auto store = newRunResultStore(temp_.Path().string());
  ASSERT_TRUE(store);
  std::string totals = R"({"reference_counts":)" + wideObject(400'000, "https://shop.example/item/") +
                       R"(,"redirect_statuses":{}})" + "\n";
  ASSERT_LT(totals.size(), JsonRunResultStore::kMaxLinkTotalsBytes);
  ASSERT_TRUE(writeFileAtomically((*store)->LinksFilePath("large"), totals, 0644));

  Outcome outcome = readInChild(
      [&] {
        auto read = (*store)->GetLinkTotals("large");
        return read && read->ReferenceCounts.size() == 400'000;
      },
      20s);
  EXPECT_STREQ(describe(outcome), describe(Outcome::Read));
}

// A damaged history file within its size cap: one row with 600,000 unknown keys. Every
// run's end reads the history (holding its lock) to add its row; that must end.
TEST_F(StoreLimitsTest, ADamagedHistoryFileWithinItsCapReadsInBoundedTime) {
  auto store = newRunHistoryStore(temp_.Path().string());
  ASSERT_TRUE(store);
  std::string history = "[" + wideObject(600'000, "k") + "]";
  ASSERT_LT(history.size(), JsonRunHistoryStore::kMaxFileBytes);
  ASSERT_TRUE(writeFileAtomically((*store)->Path(), history, 0644));

  Outcome outcome = readInChild([&] { return static_cast<bool>((*store)->List(0)); }, 20s);
  EXPECT_STREQ(describe(outcome), describe(Outcome::Read));
}

}  // namespace
}  // namespace qm
