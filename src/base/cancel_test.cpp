/*
 * Tests cancel scopes: cancellation flows from parent to child only, and a cancel function
 * outlives its source. It also checks that sleepFor ends early on cancellation, including
 * cancellation from another thread over many rounds, and otherwise runs its full time.
 */
#include "base/cancel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace qm {
namespace {

using namespace std::chrono_literals;

TEST(CancelTest, CancellingParentCancelsChildButNotTheOtherWayRound) {
  CancelSource app;
  CancelSource run(app.Token());
  // Cancelling one child leaves its parent and its sibling untouched.
  CancelSource other(app.Token());
  other.Cancel();
  EXPECT_TRUE(other.Cancelled());
  EXPECT_FALSE(app.Cancelled());
  EXPECT_FALSE(run.Cancelled());

  app.Cancel();
  app.Cancel();  // harmless
  EXPECT_TRUE(run.Token().stop_requested());
}

TEST(CancelTest, CancelFunctionOutlivesItsSource) {
  std::function<void()> cancel;
  CancelToken token;
  {
    CancelSource run;
    cancel = run.CancelFunction();
    token = run.Token();
  }
  EXPECT_FALSE(token.stop_requested());
  cancel();
  EXPECT_TRUE(token.stop_requested());
}

TEST(CancelTest, ChildOfCancelledParentStartsCancelled) {
  CancelSource app;
  app.Cancel();
  CancelSource run(app.Token());
  EXPECT_TRUE(run.Cancelled());
  // An hour-long sleep returns false at once, because the token is already cancelled.
  EXPECT_FALSE(sleepFor(run.Token(), 1h));
}

TEST(CancelTest, SleepEndsEarlyOnCancelFromAnotherThread) {
  CancelSource run;
  std::jthread canceller([&] { run.Cancel(); });
  EXPECT_FALSE(sleepFor(run.Token(), 1h));
}

// A sleep ends while the cancelling thread may still be waking it: leaving the sleep must not
// wait for a wake-up that has already been given. Many rounds, for the rare interleaving.
TEST(CancelTest, SleepsCancelledFromAnotherThreadAllEnd) {
  constexpr int kRounds = 20'000;
  std::atomic<std::function<void()>*> handed = nullptr;
  std::atomic<bool> called = false;
  std::jthread canceller([&] {
    for (int round = 0; round < kRounds; ++round) {
      // The loop below waits for the main thread to hand over the cancel function for the next
      // round.
      std::function<void()>* cancel = nullptr;
      while ((cancel = handed.exchange(nullptr)) == nullptr) std::this_thread::yield();
      (*cancel)();
      called = true;
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    CancelSource run;
    std::function<void()> cancel = run.CancelFunction();
    handed = &cancel;
    // After the sleep ends, the loop below waits until the canceller has left the call, before the
    // next round destroys cancel and run.
    ASSERT_FALSE(sleepFor(run.Token(), 1h)) << "round " << round;
    while (!called.exchange(false)) std::this_thread::yield();
  }
}

TEST(CancelTest, SleepRunsItsCourseWhenNotCancelled) {
  CancelSource run;
  // 1 ms passes without cancellation, so the sleep ends by timeout and returns true.
  EXPECT_TRUE(sleepFor(run.Token(), 1ms));
}

}  // namespace
}  // namespace qm
