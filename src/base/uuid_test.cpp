#include "base/uuid.h"

#include <gtest/gtest.h>

#include <regex>

namespace qm {
namespace {

TEST(UuidTest, RandomVersionFourLowerCase) {
  std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::string first = newUuid();
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_NE(first, newUuid());
}

}  // namespace
}  // namespace qm
