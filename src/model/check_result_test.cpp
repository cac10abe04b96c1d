/*
 * Tests CheckSummary::RecordResult and the type and label predicates. A table of type/label pairs
 * is recorded, each into a fresh summary and also into one shared running total. Each fresh
 * summary must show exactly one check and the expected page, resource, problem and breakdown
 * counts. Afterwards the total must split into pages plus resources, and its problems must equal
 * the sum of all breakdown slots.
 */
#include "model/check_result.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Expected counts for one recorded result. The two breakdowns list ErrorBreakdown's fields in
// order: NotFound, ServerError, Timeout, Blocked.
struct Case {
  const char* Type;
  const char* Label;
  int64_t Pages, Resources, Problems;
  ErrorBreakdown Internal, External;
};

TEST(CheckSummaryTest, RecordResultCountsEveryLabelAndType) {
  const Case cases[] = {
      {"internal_resource", "ok", 0, 1, 0, {}, {}},
      {"external_html", "404", 1, 0, 1, {}, {1, 0, 0, 0}},
      {"internal_html", "5xx", 1, 0, 1, {0, 1, 0, 0}, {}},
      {"", "timeout", 0, 1, 1, {}, {0, 0, 1, 0}},
      {"internal_html", "blocked", 1, 0, 1, {0, 0, 0, 1}, {}},
      {"external_resource", "blocked", 0, 1, 1, {}, {0, 0, 0, 1}},
      {"internal_resource", "404", 0, 1, 1, {1, 0, 0, 0}, {}},
      {"external_resource", "5xx", 0, 1, 1, {}, {0, 1, 0, 0}},
      {"internal_html", "ok", 1, 0, 0, {}, {}},
  };
  CheckSummary total;
  for (const Case& c : cases) {
    CheckSummary one;
    CheckResult result;
    result.URLType = c.Type;
    result.Result = c.Label;
    one.RecordResult(result);
    total.RecordResult(result);
    SCOPED_TRACE(std::string(c.Type) + "/" + c.Label);
    EXPECT_EQ(one.TotalChecked, 1);
    EXPECT_EQ(one.PagesChecked, c.Pages);
    EXPECT_EQ(one.ResourcesChecked, c.Resources);
    EXPECT_EQ(one.ProblemURLsUnique, c.Problems);
    EXPECT_EQ(one.ErrorsInternal, c.Internal);
    EXPECT_EQ(one.ErrorsExternal, c.External);
  }
  EXPECT_EQ(total.TotalChecked, total.PagesChecked + total.ResourcesChecked);
  const auto& in = total.ErrorsInternal;
  const auto& ex = total.ErrorsExternal;
  EXPECT_EQ(total.ProblemURLsUnique, in.NotFound + in.ServerError + in.Timeout + in.Blocked + ex.NotFound +
                                         ex.ServerError + ex.Timeout + ex.Blocked);
  // Seven of the nine cases are problems; the two "ok" cases add none.
  EXPECT_EQ(total.ProblemURLsUnique, 7);
}

TEST(CheckSummaryTest, TypeAndLabelTestsAreExact) {
  EXPECT_TRUE(isInternal("internal_html"));
  EXPECT_FALSE(isInternal("Internal_html"));
  EXPECT_FALSE(isHTML("internal_resource"));
  CheckResult result;
  // Label comparison is exact, so "OK" in capitals counts as a problem.
  result.Result = "OK";
  EXPECT_TRUE(result.IsProblem());
  result.Result = "blocked";
  EXPECT_TRUE(result.IsBlocked());
}

}  // namespace
}  // namespace qm
