#include "base/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <vector>

namespace qm {
namespace {

TEST(UuidTest, RandomVersionFourLowerCase) {
  std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::string first = newUuid();
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_NE(first, newUuid());
}

// Every digit that is not fixed by the form comes from the random source: over
// a few hundred ids each takes many values (a stuck byte would show one).
TEST(UuidTest, EveryFreeDigitVaries) {
  std::vector<std::set<char>> seen(36);
  for (int i = 0; i < 300; ++i) {
    std::string id = newUuid();
    ASSERT_EQ(id.size(), 36u);
    for (size_t k = 0; k < id.size(); ++k) seen[k].insert(id[k]);
  }
  for (size_t k = 0; k < seen.size(); ++k) {
    if (k == 8 || k == 13 || k == 18 || k == 23) {
      EXPECT_EQ(seen[k], std::set<char>{'-'});
    } else if (k == 14) {
      EXPECT_EQ(seen[k], std::set<char>{'4'});
    } else if (k == 19) {
      EXPECT_EQ(seen[k], (std::set<char>{'8', '9', 'a', 'b'}));
    } else {
      EXPECT_GE(seen[k].size(), 10u) << "digit " << k;
    }
  }
}

}  // namespace
}  // namespace qm
