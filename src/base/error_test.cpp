/*
 * Checks three things: a wrapped error gets a "what: cause" message and stays reachable by
 * identity at every level; equal text is not equal identity; and a system error reads "<op>
 * <path>: <reason>".
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// A single shared node. Copies of it match through `Is`, while a new Error built from the same
// text does not.
const Error kSentinel("not found");

TEST(ErrorTest, WrapFormsMessageAndKeepsCauseThroughManyLevels) {
  Error inner = Error::WithCause("not found: id abc", kSentinel);
  Error outer = Error::Wrap("load", Error::Wrap("read", inner));
  // Each `Wrap` adds its prefix to the message below it, while `WithCause` keeps its given message
  // as it is.
  EXPECT_EQ(outer.Message(), "load: read: not found: id abc");
  EXPECT_TRUE(outer.Is(kSentinel));
  EXPECT_TRUE(outer.Is(inner));
  ASSERT_NE(outer.Cause(), nullptr);
  EXPECT_EQ(outer.Cause()->Message(), "read: not found: id abc");
}

TEST(ErrorTest, IdentityIsNotMessageEquality) {
  Error lookalike("not found");
  EXPECT_FALSE(lookalike.Is(kSentinel));
  EXPECT_FALSE(Error::Wrap("x", lookalike).Is(kSentinel));
  Error copy = kSentinel;
  EXPECT_TRUE(copy.Is(kSentinel));
}

TEST(ErrorTest, SystemErrorNamesOperationPathAndReason) {
  EXPECT_EQ(systemError("open", "/x/y", ENOENT).Message(), "open /x/y: no such file or directory");
}

}  // namespace
}  // namespace qm
