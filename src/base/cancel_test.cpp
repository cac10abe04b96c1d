#include "base/cancel.h"

#include <gtest/gtest.h>

#include <thread>

namespace qm {
namespace {

using namespace std::chrono_literals;

TEST(CancelTest, CancellingParentCancelsChildButNotTheOtherWayRound) {
  CancelSource app;
  CancelSource run(app.token());
  CancelSource other(app.token());
  other.cancel();
  EXPECT_TRUE(other.cancelled());
  EXPECT_FALSE(app.cancelled());
  EXPECT_FALSE(run.cancelled());

  app.cancel();
  app.cancel();  // harmless
  EXPECT_TRUE(run.token().stop_requested());
}

TEST(CancelTest, CancelFunctionOutlivesItsSource) {
  std::function<void()> cancel;
  CancelToken token;
  {
    CancelSource run;
    cancel = run.cancelFunction();
    token = run.token();
  }
  EXPECT_FALSE(token.stop_requested());
  cancel();
  EXPECT_TRUE(token.stop_requested());
}

TEST(CancelTest, ChildOfCancelledParentStartsCancelled) {
  CancelSource app;
  app.cancel();
  CancelSource run(app.token());
  EXPECT_TRUE(run.cancelled());
  EXPECT_FALSE(sleepFor(run.token(), 1h));
}

TEST(CancelTest, SleepEndsEarlyOnCancelFromAnotherThread) {
  CancelSource run;
  std::jthread canceller([&] { run.cancel(); });
  EXPECT_FALSE(sleepFor(run.token(), 1h));
}

TEST(CancelTest, SleepRunsItsCourseWhenNotCancelled) {
  CancelSource run;
  EXPECT_TRUE(sleepFor(run.token(), 1ms));
}

}  // namespace
}  // namespace qm
