/*
 * Tests within one process that a held lock excludes a second attempt, that a moved lock stays
 * held and that leaving the scope releases it. It also checks that a file that cannot be opened
 * gives an error other than kErrLockBusy.
 */
#include "base/file_lock.h"

#include <gtest/gtest.h>

#include "base/test_folder.h"

namespace qm {
namespace {

using std::chrono::milliseconds;

TEST(FileLockTest, SecondHolderWaitsUntilTheFirstGoes) {
  TestFolder dir;
  std::string path = dir / "store.lock";
  {
    // A zero wait still makes one attempt, and that attempt succeeds on a free lock.
    auto first = FileLock::Acquire(path, milliseconds(0));
    ASSERT_TRUE(first) << first.error().Message();

    auto second = FileLock::TryAcquire(path);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->has_value());

    auto waited = FileLock::Acquire(path, milliseconds(60));
    ASSERT_FALSE(waited);
    EXPECT_TRUE(waited.error().Is(kErrLockBusy));
    EXPECT_NE(waited.error().Message().find(path), std::string::npos);

    FileLock moved = std::move(*first);  // a moved lock is still held
    EXPECT_FALSE(FileLock::TryAcquire(path)->has_value());
  }
  auto again = FileLock::TryAcquire(path);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->has_value());
}

TEST(FileLockTest, UnopenableFileIsAnError) {
  TestFolder dir;
  // The fresh folder has no subfolder of that name, so the open fails before any lock is tried.
  auto lock = FileLock::TryAcquire(dir / "missing/x.lock");
  ASSERT_FALSE(lock);
  EXPECT_FALSE(lock.error().Is(kErrLockBusy));
}

}  // namespace
}  // namespace qm
