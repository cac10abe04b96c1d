#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "base/file_io.h"
#include "platform/desktop_services.h"
#include "platform/process_launch.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

void writeProgram(const fs::path& path, const std::string& text) {
  ASSERT_TRUE(writeFileAtomically(path.string(), text, 0755));
}

// Waits for a file that another process writes; false if it never comes.
bool waitForFile(const fs::path& path) {
  for (int i = 0; i < 3000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(path);
}

TEST(FindProgramTest, SearchesThePathInOrder) {
  TempDir dir;
  fs::create_directories(dir.Path() / "a");
  fs::create_directories(dir.Path() / "b");
  writeProgram(dir.Path() / "b" / "tool", "#!/bin/sh\n");
  writeProgram(dir.Path() / "a" / "both", "#!/bin/sh\n");
  writeProgram(dir.Path() / "b" / "both", "#!/bin/sh\n");
  ASSERT_TRUE(writeFileAtomically((dir.Path() / "a" / "plain").string(), "", 0644));
  std::string a = (dir.Path() / "a").string();
  std::string b = (dir.Path() / "b").string();
  std::string searchPath = a + ":" + b;

  EXPECT_EQ(findProgram("tool", searchPath), b + "/tool");
  EXPECT_EQ(findProgram("both", searchPath), a + "/both");
  EXPECT_EQ(findProgram("plain", searchPath), std::nullopt);  // not executable
  EXPECT_EQ(findProgram("missing", searchPath), std::nullopt);
  EXPECT_EQ(findProgram(b + "/tool", ""), b + "/tool");
  EXPECT_EQ(findProgram(a + "/tool", searchPath), std::nullopt);
}

// The children of this process, running or not yet reaped, as /proc lists them.
std::set<pid_t> ourChildren() {
  std::set<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (!std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(file)), {});
    // "pid (command) state parent ...": the command may hold spaces and parentheses.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state;
    pid_t parent;
    if (fields >> state >> parent && parent == getpid()) children.insert(std::stoi(name));
  }
  return children;
}

// Children that are not in `before`; those of earlier tests may still be running and do not count.
std::set<pid_t> childrenSince(const std::set<pid_t>& before) {
  std::set<pid_t> added;
  std::ranges::set_difference(ourChildren(), before, std::inserter(added, added.end()));
  return added;
}

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    setenv("PATH", (dir_.Path().string() + ":" + savedPath_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

  TempDir dir_;
  std::string savedPath_;
};

TEST_F(LaunchTest, OpensTheFolderWithoutAShellWithoutWaitingAndLeavesNoChild) {
  fs::path release = dir_.Path() / "release";
  ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
  // Records its arguments, then blocks until the test releases it.
  writeProgram(dir_.Path() / "xdg-open",
               "#!/bin/sh\n"
               "printf '%s' \"$#\" > \"" +
                   (dir_.Path() / "count").string() +
                   "\"\n"
                   "printf '%s' \"$1\" > \"" +
                   (dir_.Path() / "arg.part").string() +
                   "\"\n"
                   "mv \"" +
                   (dir_.Path() / "arg.part").string() + "\" \"" + (dir_.Path() / "arg").string() +
                   "\"\n"
                   "read line < \"" +
                   release.string() + "\"\n");

  // A real folder (the name's slashes make it a few nested ones) whose name a shell would run.
  const std::string folder =
      (dir_.Path() / "out dir; touch \"").string() + (dir_.Path() / "pwned").string() + "\" $(id) 'q' `id`";
  fs::create_directories(folder);
  DesktopServices services([](const std::string&) -> Result<std::optional<std::string>> { return std::nullopt; });
  std::set<pid_t> before = ourChildren();
  ASSERT_TRUE(services.OpenFolder(folder));

  // The program is still blocked on the FIFO, so the call did not wait for it.
  ASSERT_TRUE(waitForFile(dir_.Path() / "arg"));
  EXPECT_EQ(*readWholeFile((dir_.Path() / "arg").string()), folder);
  EXPECT_EQ(*readWholeFile((dir_.Path() / "count").string()), "1");
  EXPECT_FALSE(fs::exists(dir_.Path() / "pwned"));
  // The intermediate child was reaped and the program itself is not our child.
  EXPECT_EQ(childrenSince(before), std::set<pid_t>{});

  int fd = open(release.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "\n", 1), 1);
  close(fd);
}

// An xdg-open stand-in that records its arguments, one a line, in "args".
void writeRecordingOpener(const fs::path& dir) {
  writeProgram(dir / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (dir / "args.part").string() + "\"\nmv \"" +
                                     (dir / "args.part").string() + "\" \"" + (dir / "args").string() + "\"\n");
}

FolderPicker noPicker() {
  return [](const std::string&) -> Result<std::optional<std::string>> { return std::nullopt; };
}

// A folder that is gone (moved or deleted since the run), or that is now a file, cannot be
// shown as a folder: that is an error, not a success.
TEST_F(LaunchTest, OpeningWhatIsNoLongerAFolderIsAnError) {
  writeRecordingOpener(dir_.Path());
  writeProgram(dir_.Path() / "reports-now-a-script", "#!/bin/sh\n");
  DesktopServices services(noPicker());
  for (const char* name : {"reports-moved-away", "reports-now-a-script"}) {
    EXPECT_FALSE(services.OpenFolder((dir_.Path() / name).string())) << name;
  }
}

// A relative folder whose name starts with "-" reaches xdg-open as a folder, never as one of its options.
TEST_F(LaunchTest, AFolderNamedLikeAnOptionIsOpenedAsAFolder) {
  writeRecordingOpener(dir_.Path());
  fs::create_directories(dir_.Path() / "--manual");
  fs::path saved = fs::current_path();
  fs::current_path(dir_.Path());
  DesktopServices services(noPicker());
  bool opened = static_cast<bool>(services.OpenFolder("--manual"));
  bool recorded = waitForFile(dir_.Path() / "args");
  std::string args = recorded ? *readWholeFile((dir_.Path() / "args").string()) : "";
  fs::current_path(saved);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(recorded);
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0], '-') << args;
  std::string folder = args.substr(0, args.find('\n'));
  std::error_code error;
  EXPECT_TRUE(fs::equivalent(fs::absolute(dir_.Path() / folder), dir_.Path() / "--manual", error)) << folder;
}

TEST_F(LaunchTest, TheProgramsOutputDoesNotReachOurs) {
  writeProgram(dir_.Path() / "chatty",
               "#!/bin/sh\necho to-stdout\necho to-stderr >&2\ntouch \"" + (dir_.Path() / "done").string() + "\"\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(launchDetached("chatty", "/tmp"));
  ASSERT_TRUE(waitForFile(dir_.Path() / "done"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LaunchTest, AProgramThatCannotStartIsAnError) {
  std::set<pid_t> before = ourChildren();
  auto missing = launchDetached("quillmarsh-no-such-program", "/tmp");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().Message().find("quillmarsh-no-such-program"), std::string::npos);

  writeProgram(dir_.Path() / "broken", "#!/nonexistent/interpreter\n");
  auto broken = launchDetached("broken", "/tmp");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().Message().find((dir_.Path() / "broken").string()), std::string::npos);
  EXPECT_EQ(childrenSince(before), std::set<pid_t>{});
}

}  // namespace
}  // namespace qm
