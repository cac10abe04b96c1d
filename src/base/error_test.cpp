#include "base/error.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

const Error kSentinel("not found");

TEST(ErrorTest, WrapFormsMessageAndKeepsCauseThroughManyLevels) {
  Error inner = Error::withCause("not found: id abc", kSentinel);
  Error outer = Error::wrap("load", Error::wrap("read", inner));
  EXPECT_EQ(outer.message(), "load: read: not found: id abc");
  EXPECT_TRUE(outer.is(kSentinel));
  EXPECT_TRUE(outer.is(inner));
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->message(), "read: not found: id abc");
}

TEST(ErrorTest, IdentityIsNotMessageEquality) {
  Error lookalike("not found");
  EXPECT_FALSE(lookalike.is(kSentinel));
  EXPECT_FALSE(Error::wrap("x", lookalike).is(kSentinel));
  Error copy = kSentinel;
  EXPECT_TRUE(copy.is(kSentinel));
}

TEST(ErrorTest, SystemErrorNamesOperationPathAndReason) {
  EXPECT_EQ(systemError("open", "/x/y", ENOENT).message(), "open /x/y: no such file or directory");
}

}  // namespace
}  // namespace qm
