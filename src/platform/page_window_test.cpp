/*
 * Tests PageWatch against tables of timed steps. It then drives showPageWindow with the program at
 * QM_STAND_IN_PATH in Edge's place. The fixture names a record file, a marker file and a wait time
 * in environment variables. OpenStreams counts one stream while the marker file exists, plus the
 * streams_ counter that OpenAddress sets. Times are short (FirstVisit 3 s, Away 200 ms, Poll 10
 * ms) so each case ends quickly.
 */
#include "platform/page_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "base/file_io.h"
#include "base/path_text.h"
#include "testing/environment.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// In "opened late, then closed", the stream at 950 moves the reference time to 950. At 1049 only
// 99 ms have passed, which is under Away (100), so the result is false. At 1050 the result is
// true. In "not opened yet", 999 is under FirstVisit (1000), and 1000 reaches it.
TEST(PageWatchTest, GoneWhenNeverOpenedOrAwayTooLong) {
  const PageWatchTimes times{.FirstVisit = milliseconds(1000), .Away = milliseconds(100)};
  const PageClock::time_point start{};
  struct Step {
    int At;  // milliseconds after the start
    size_t Streams;
    bool Gone;
  };
  struct Case {
    const char* Name;
    std::vector<Step> Steps;
  };
  for (const Case& c : std::vector<Case>{
           {"not opened yet", {{999, 0, false}, {1000, 0, true}}},
           {"opened late, then closed", {{900, 0, false}, {950, 1, false}, {1049, 0, false}, {1050, 0, true}}},
           {"a reload within the time away", {{10, 1, false}, {50, 0, false}, {100, 1, false}, {199, 0, false}}},
           {"two windows, one closed", {{10, 2, false}, {500, 1, false}, {2000, 1, false}, {2100, 0, true}}},
       }) {
    SCOPED_TRACE(c.Name);
    PageWatch watch(times, start);
    for (const Step& step : c.Steps) {
      SCOPED_TRACE(step.At);
      EXPECT_EQ(watch.Gone(step.Streams, start + milliseconds(step.At)), step.Gone);
    }
  }
}

// The window driven with a stand-in program in Edge's place (tests/stand_in_program.cpp).
class PageWindowTest : public ::testing::Test {
 protected:
  // Each call builds a fresh set of parts, and tests change single members before passing it on.
  PageWindowParts parts() {
    return {
        .PageURL = "http://127.0.0.1:8123/?token=0123abcd",
        .DataDir = utf8FromPath(dir_.Path() / u8"データ フォルダ\\\"x\\"),
        .FindEdge = [] { return std::optional<std::string>(QM_STAND_IN_PATH); },
        .OpenAddress = [this](const std::string& url) -> Status {
          opened_ = url;
          streams_ = 1;  // the default browser shows the page at once
          return {};
        },
        .OpenStreams = [this] { return streams_.load() + (fs::exists(open_) ? 1 : 0); },
        .Stop = stop_.Token(),
        .Times = {.FirstVisit = milliseconds(3000), .Away = milliseconds(200)},
        .Poll = milliseconds(10),
    };
  }
  // Splits the record file on '\n', dropping any text after the last newline. Gives no lines when
  // the file cannot be read.
  std::vector<std::string> recordedArguments() {
    auto text = readWholeFile(utf8FromPath(record_));
    if (!text) return {};
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text->find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text->substr(start, end - start));
    }
    return lines;
  }

  TempDir dir_;
  fs::path record_ = dir_.Path() / "arguments";
  fs::path open_ = dir_.Path() / "open";
  ScopedEnvironmentVariable recordVariable_{"QM_STAND_IN_RECORD", utf8FromPath(record_)};
  ScopedEnvironmentVariable openVariable_{"QM_STAND_IN_OPEN", utf8FromPath(open_)};
  // The 300 ms here is why the first TEST_F expects at least 300 ms before showPageWindow returns.
  ScopedEnvironmentVariable waitVariable_{"QM_STAND_IN_MS", "300"};
  CancelSource stop_;
  std::atomic<size_t> streams_{0};
  std::string opened_;
};

// The marker file makes the watch see a stream, and once the program exits no stream is open. That
// satisfies showPageWindow's condition for EdgeClosed.
TEST_F(PageWindowTest, EdgeShowsThePageAsAnAppWindowAndItsCloseEndsTheWindow) {
  auto start = PageClock::now();
  auto ended = showPageWindow(parts());
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, PageWindowEnd::EdgeClosed);
  // Ended with Edge, not after the time away.
  EXPECT_GE(PageClock::now() - start, milliseconds(300));
  // An empty opened_ shows the default browser was never used.
  EXPECT_EQ(opened_, "");
  // Quotes, spaces, backslashes and Japanese reach the program as they were.
  EXPECT_EQ(recordedArguments(), edgeAppArguments(parts().PageURL, parts().DataDir));
  std::vector<std::string> arguments = recordedArguments();
  ASSERT_EQ(arguments.size(), 3U);
  EXPECT_EQ(arguments[0], "--app=http://127.0.0.1:8123/?token=0123abcd");
  EXPECT_TRUE(arguments[1].starts_with("--user-data-dir=" + parts().DataDir));
  EXPECT_TRUE(arguments[1].ends_with("edge-profile"));
  EXPECT_EQ(arguments[2], "--window-size=1200,800");
}

// With no marker and no wait, the program ends without any stream being seen, so the handed-over
// watch takes over. Polls 21 to 39 report one stream. After that, about 20 more polls at 10 ms
// cover the 200 ms away, so the count reaches at least 40 before PageGone.
TEST_F(PageWindowTest, AnEdgeThatHandsThePageOverIsFollowedByThePage) {
  // Edge ends at once without showing anything: an Edge already running with this profile
  // took the page, which opens a little later and closes once.
  openVariable_.Set(std::nullopt);
  waitVariable_.Set("0");
  PageWindowParts handedOver = parts();
  std::atomic<int> polls{0};
  handedOver.OpenStreams = [&] { return ++polls > 20 && polls < 40 ? size_t{1} : size_t{0}; };
  auto ended = showPageWindow(handedOver);
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, PageWindowEnd::PageGone);
  EXPECT_GE(polls, 40);
  // Non-empty lines show the program was really started.
  EXPECT_FALSE(recordedArguments().empty());
}

TEST_F(PageWindowTest, WithoutEdgeTheDefaultBrowserShowsThePageUntilItIsGone) {
  struct Case {
    const char* Name;
    std::optional<std::string> Edge;
  };
  // The first case has no Edge, and in the second Start fails on a missing path. Both fall back to
  // OpenAddress.
  for (const Case& c : {Case{"not installed", std::nullopt},
                        Case{"cannot start", utf8FromPath(dir_.Path() / "missing" / "msedge.exe")}}) {
    SCOPED_TRACE(c.Name);
    opened_.clear();
    streams_ = 0;
    PageWindowParts noEdge = parts();
    noEdge.FindEdge = [&c] { return c.Edge; };
    std::atomic<int> polls{0};
    // OpenAddress sets streams_ to 1, so the first nine polls see the page and later ones see
    // none, which ends in PageGone after Away.
    noEdge.OpenStreams = [&] { return ++polls < 10 ? streams_.load() : size_t{0}; };
    auto ended = showPageWindow(noEdge);
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, PageWindowEnd::PageGone);
    EXPECT_EQ(opened_, noEdge.PageURL);
    // No record file shows that no program ran in either case.
    EXPECT_FALSE(fs::exists(record_));
  }
}

TEST_F(PageWindowTest, NoBrowserAtAllAndAStopEndTheWait) {
  PageWindowParts noBrowser = parts();
  noBrowser.FindEdge = [] { return std::nullopt; };
  // With no Edge, OpenAddress's error is returned unchanged.
  noBrowser.OpenAddress = [](const std::string&) -> Status { return std::unexpected(Error("no browser")); };
  auto failed = showPageWindow(noBrowser);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "no browser");

  // Edge waits for long; a stop ends the wait at once.
  waitVariable_.Set("5000");
  PageWindowParts stopped = parts();
  // The first poll, made while the program still waits, requests the stop, so the Edge loop
  // returns Stopped.
  stopped.OpenStreams = [&] {
    stop_.Cancel();
    return size_t{1};
  };
  auto start = PageClock::now();
  auto ended = showPageWindow(stopped);
  ASSERT_TRUE(ended);
  EXPECT_EQ(*ended, PageWindowEnd::Stopped);
  // Well under the program's 5000 ms wait, so the stop did not wait for the program to exit.
  EXPECT_LT(PageClock::now() - start, milliseconds(4000));
}

}  // namespace
}  // namespace qm
