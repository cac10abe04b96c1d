#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app_dir.h"
#include "app/build_info.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh tree and a known configuration folder.
class AppDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree lives in the home folder, whose path normally has no "tmp" or
    // "temp" component, so each test chooses when the executable looks temporary.
    const char* home = std::getenv("HOME");
    root_ = fs::path(home != nullptr && *home != '\0' ? home : ".") /
            ("quillmarsh-appdir-test-" + std::to_string(::getpid()));
    if (isInTempDir(root_.string() + "/")) GTEST_SKIP() << "home folder is inside a temporary folder: " << root_;
    fs::remove_all(root_);
    fs::create_directories(root_);
    config_ = root_ / "config";
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
    unsetenv("XDG_CONFIG_HOME");
  }

  std::string placeExecutable(const fs::path& folder) {
    fs::create_directories(root_ / folder);
    fs::path exe = root_ / folder / "quillmarsh";
    std::ofstream(exe) << "x";
    return exe.string();
  }
  std::string resolve(const std::string& exe) {
    return resolveAppDir([&]() -> std::optional<std::string> { return exe; });
  }
  std::string fallback() const { return (config_ / "Quillmarsh").string(); }

  fs::path root_;
  fs::path config_;
};

TEST_F(AppDirTest, WritableFolderGetsDataBesideTheExecutableAndNoProbeFileRemains) {
  std::string exe = placeExecutable("apps/bin");
  EXPECT_EQ(resolve(exe), (root_ / "apps/bin/data").string());
  EXPECT_TRUE(fs::is_directory(root_ / "apps/bin/data"));
  EXPECT_FALSE(fs::exists(root_ / "apps/bin/data/.write_test"));
}

TEST_F(AppDirTest, TemporaryFoldersNeedASeparatorAfterTheName) {
  struct Case {
    const char* Folder;
    bool Temporary;
  };
  for (const Case& c : {Case{"Temp/app", true}, Case{"TMP/app", true}, Case{"x/tEmP/y/app", true}, Case{"Temp", false},
                        Case{"MyTemp/app", false}, Case{"tmpdir/app", false}}) {
    SCOPED_TRACE(c.Folder);
    std::string exe = placeExecutable(c.Folder);
    EXPECT_EQ(resolve(exe), c.Temporary ? fallback() : (root_ / c.Folder / "data").string());
  }
  EXPECT_TRUE(isInTempDir("C:\\Users\\a\\AppData\\Local\\Temp\\x"));
}

TEST_F(AppDirTest, CheckoutMarkerSeenUpToFourLevelsAbove) {
  std::string exe = placeExecutable("a/b/c/d/e/f");
  std::ofstream(root_ / "a/b/CMakeLists.txt") << "";  // four levels above f
  EXPECT_EQ(resolve(exe), fallback());

  fs::remove(root_ / "a/b/CMakeLists.txt");
  fs::create_directory(root_ / "a/CMakeLists.txt");  // five levels above, and a folder: not seen
  EXPECT_EQ(resolve(exe), (root_ / "a/b/c/d/e/f/data").string());
  EXPECT_TRUE(isDevCheckoutDir((root_ / "a/b").string()));  // any kind of entry counts
}

TEST_F(AppDirTest, InstalledProgramsNeverWriteBesideThemselves) {
  // The build's install folder for programs, as the package unpacks it below another root,
  // and beside it the same program in a folder of no installed layout.
  std::string installed = placeExecutable(fs::path("stage") / fs::path(build::kInstallBinDir).relative_path());
  std::string portable = placeExecutable("stage/portable");
  EXPECT_EQ(resolve(installed), fallback());
  EXPECT_FALSE(fs::exists(fs::path(installed).parent_path() / "data"));
  EXPECT_EQ(resolve(portable), (root_ / "stage/portable/data").string());

  // The system's own folder, writable when run as root: nothing may be made there.
  bool hadData = fs::exists("/usr/bin/data");
  EXPECT_EQ(resolve("/usr/bin/quillmarsh"), fallback());
  EXPECT_EQ(fs::exists("/usr/bin/data"), hadData);
  if (!hadData) {
    std::error_code ignored;
    fs::remove("/usr/bin/data", ignored);  // only when a broken rule made it
  }
}

TEST(InstalledDirTest, BelowUsrOrEndingLikeTheInstallFolder) {
  struct Case {
    const char* Path;
    const char* InstallBinDir;
    bool Installed;
  };
  for (const Case& c : {
           Case{"/usr/bin", "/opt/qm/bin", true},
           Case{"/usr/local/bin", "/opt/qm/bin", true},
           Case{"/usr/lib/quillmarsh", "/opt/qm/bin", true},
           Case{"/usrlocal/bin", "/opt/qm/bin", false},
           Case{"usr/bin", "/opt/qm/bin", false},  // relative: not the system's /usr
           Case{"/opt/qm/bin", "/opt/qm/bin", true},
           Case{"/opt/qm/bin/", "/opt/qm/bin/", true},
           Case{"/home/a/root/opt/qm/bin", "/opt/qm/bin", true},  // unpacked below another root
           Case{"/home/a/root/opt/qm/bin/tools", "/opt/qm/bin", false},
           Case{"/home/a/qm/bin", "/opt/qm/bin", false},
           Case{"/home/a/bin", "/opt/qm/bin", false},
           Case{"/home/a/bin", "", false},
       }) {
    SCOPED_TRACE(std::string(c.Path) + " with " + c.InstallBinDir);
    EXPECT_EQ(isInstalledDir(c.Path, c.InstallBinDir), c.Installed);
  }
}

TEST_F(AppDirTest, UnwritableDataFallsBack) {
  std::string exe = placeExecutable("ro");
  std::ofstream(root_ / "ro/data") << "a file where the folder should be";
  EXPECT_EQ(resolve(exe), fallback());
}

TEST_F(AppDirTest, UnknownExecutableAndUnknownConfigFolder) {
  EXPECT_EQ(resolveAppDir([] { return std::optional<std::string>(); }), fallback());
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string savedHome = home ? home : "";
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(resolveAppDir([] { return std::optional<std::string>(); }), "/home/someone/.config/Quillmarsh");
  unsetenv("HOME");
  EXPECT_EQ(resolveAppDir([] { return std::optional<std::string>(); }), "./Quillmarsh");
  if (!savedHome.empty()) setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(AppDirTest, SymbolicLinksAreResolvedFirst) {
  std::string exe = placeExecutable("real/bin");
  fs::create_directories(root_ / "tmp/link");
  fs::create_symlink(exe, root_ / "tmp/link/quillmarsh");
  EXPECT_EQ(resolve((root_ / "tmp/link/quillmarsh").string()), (root_ / "real/bin/data").string());
}

}  // namespace
}  // namespace qm
