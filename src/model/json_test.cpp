/*
 * Tests the JSON layer of the record model: each test builds a record or a JSON text, sends it
 * through toJson and writeJson to compare the bytes written, or through parseJson and fromJson to
 * check the fields read back. Two tests compare against files under src/model/testdata, so any
 * change to key order, indentation or escaping shows up as a byte difference there. The rest pin
 * the reading rules: unknown keys ignored, keys matched in any case, null and missing as zero, a
 * wrong type failing the whole record, and parsing that keeps key order. No test shares state with
 * another.
 */
#include "model/json.h"

#include <gtest/gtest.h>

#include "base/file_io.h"

namespace qm {
namespace {

// Every field is filled, and the name and a start URL hold "<", ">" and "&" so the golden bytes
// also show the escaping; the timestamp carries milliseconds and a +09:00 offset, which the
// read-back must keep equal.
Profile fullProfile() {
  Profile p;
  p.ID = "0b5e3c1a-6a1f-4c8e-9d2b-7f4e2a1c9d10";
  p.ProfileName = "コーポレート <本番> & ブログ";
  p.Memo = "毎週月曜に確認";
  p.Mode = "crawl";
  // Aggregate order: StartURLs, AllowHosts, MaxDepth 2, MaxPages 5000.
  p.Crawl = {{"https://www.example.com/", "https://www.example.com/blog/?a=1&b=2"},
             {"www.example.com", "example.com"},
             2,
             5000};
  p.Exclude.Paths = {"/admin"};
  // Set to no entries, so it writes [] while RemoveQueryKeys and KeepQueryKeys, never set, write
  // null.
  p.Exclude.Extensions = TextList(std::vector<std::string>{});
  // Aggregate order: ExternalLinks, NonHTMLResources, RespectRobots, StopOnBlocked,
  // MaxLinksPerPage 500.
  p.Check = {true, false, true, true, 500};
  p.Request = {0.5, 1, 10, 2};
  // Aggregate order: CSV, Markdown, OutputDir, AggregateProblems, IncludeDetails.
  p.Output = {true, false, "~/Downloads", true, true};
  p.UpdatedAt = *Timestamp::ParseRfc3339("2026-12-16T09:30:05.123+09:00");
  p.SortOrder = 3;
  return p;
}

TEST(JsonTest, FullProfileWritesTheGoldenBytesAndReadsBack) {
  auto golden = readWholeFile(QM_SOURCE_DIR "/src/model/testdata/profile_full.json");
  ASSERT_TRUE(golden);
  EXPECT_EQ(writeJson(toJson(fullProfile()), JsonStyle::Indented), *golden);

  auto parsed = parseJson(*golden);
  ASSERT_TRUE(parsed);
  auto profile = fromJson<Profile>(*parsed);
  ASSERT_TRUE(profile) << profile.error().Message();
  // The defaulted equality also compares each TextList's set flag, so [] must read back as set and
  // null as unset.
  EXPECT_EQ(*profile, fullProfile());
}

TEST(JsonTest, StoppedHistoryRowWritesItsStopReasonLastAndReadsBack) {
  RunHistory row;
  row.RunID = "run-3";
  row.ProfileName = "Shop";
  row.StartedAt = *Timestamp::ParseRfc3339("2025-03-01T09:00:00+09:00");
  row.ExecutionStatus = kStatusStoppedBlocked;
  row.ProblemURLsUnique = 1;
  row.PagesChecked = 4;
  row.SavedFiles = {"/home/user/Downloads/Shop_20250301.csv"};
  // The reason holds "<", ">" and "&" so the golden row also shows their escaping.
  row.StopReason = "blocked (403) at https://shop.example/<admin>?a=1&b=2";
  auto golden = readWholeFile(QM_SOURCE_DIR "/src/model/testdata/history_row_stopped.json");
  ASSERT_TRUE(golden);
  EXPECT_EQ(writeJson(toJson(row), JsonStyle::Indented), *golden);
  EXPECT_EQ(fromJson<RunHistory>(*parseJson(*golden)), row);

  // A row of an older history file has no such key and reads with an empty reason.
  Json older = toJson(row);
  // toJson writes "stop_reason" only when it is not empty, so this row has the key to erase.
  older.erase("stop_reason");
  auto read = fromJson<RunHistory>(older);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->StopReason, "");
}

// Absent lists stay unset, and unset lists write null; an absent timestamp stays zero and prints
// as year 1 in UTC.
TEST(JsonTest, MissingExcludeReadsAsEmptyListsAndWritesBackAsNull) {
  auto profile = fromJson<Profile>(*parseJson(R"({"profile_name":"a"})"));
  ASSERT_TRUE(profile);
  EXPECT_TRUE(profile->Exclude.Paths.empty());
  EXPECT_EQ(writeJson(toJson(profile->Exclude), JsonStyle::Compact),
            R"({"paths":null,"extensions":null,"remove_query_keys":null,"keep_query_keys":null})");
  EXPECT_EQ(profile->UpdatedAt.ToRfc3339(), "0001-01-01T00:00:00Z");
}

TEST(JsonTest, ReadingIgnoresUnknownKeysMatchesAnyCaseAndTakesNullAsZero) {
  // "Profile_Name" and "MAX_DEPTH" match the lower-case keys; the nested unknown object is skipped
  // whole.
  auto profile = fromJson<Profile>(*parseJson(
      R"({"ID":"x","Profile_Name":"n","unknown":{"deep":[1]},"crawl":{"MAX_DEPTH":1,"start_urls":null},
          "request":{"interval_seconds":2},"updated_at":null,"memo":null})"));
  ASSERT_TRUE(profile) << profile.error().Message();
  EXPECT_EQ(profile->ID, "x");
  EXPECT_EQ(profile->ProfileName, "n");
  EXPECT_EQ(profile->Crawl.MaxDepth, 1);
  // A null list stays unset rather than becoming an empty set list.
  EXPECT_FALSE(profile->Crawl.StartURLs.IsSet());
  EXPECT_EQ(profile->Request.IntervalSeconds, 2.0);
  EXPECT_TRUE(profile->UpdatedAt.IsZero());
}

TEST(JsonTest, WrongValueTypeFailsTheWholeRecord) {
  // Cases: string for an integer, fraction for an integer, string for a list, a repeated "check"
  // whose later object holds a string for a bool, bad timestamp text, array for an object, array
  // at the top, number inside a text list, and one past INT64_MAX.
  const char* cases[] = {
      R"({"sort_order":"3"})",
      R"({"sort_order":1.5})",
      R"({"crawl":{"start_urls":"x"}})",
      R"({"check":{"csv":1}, "check":{"external_links":"yes"}})",
      R"({"updated_at":"yesterday"})",
      R"({"crawl":[]})",
      R"([])",
      R"({"crawl":{"start_urls":[1]}})",
      R"({"sort_order":9223372036854775808})",
  };
  for (const char* text : cases) {
    auto parsed = parseJson(text);
    // Every case is valid JSON, so the failure must come from fromJson.
    ASSERT_TRUE(parsed) << text;
    EXPECT_FALSE(fromJson<Profile>(*parsed)) << text;
  }
}

TEST(JsonTest, IntegersUseTheWholeSignedRange) {
  // Both ends of int64 read without loss, while one past the top fails in the test above.
  auto profile =
      fromJson<Profile>(*parseJson(R"({"sort_order":9223372036854775807,"crawl":{"max_depth":-9223372036854775808}})"));
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->SortOrder, INT64_MAX);
  EXPECT_EQ(profile->Crawl.MaxDepth, INT64_MIN);
}

TEST(JsonTest, IntervalSecondsShortestForm) {
  for (const auto& [value, text] :
       std::vector<std::pair<double, std::string>>{{5, "5"}, {0.5, "0.5"}, {0.1, "0.1"}, {1.25, "1.25"}, {0, "0"}}) {
    RequestConfig request;
    request.IntervalSeconds = value;
    std::string written = writeJson(toJson(request), JsonStyle::Compact);
    EXPECT_EQ(written, R"({"interval_seconds":)" + text + R"(,"concurrency":0,"timeout_seconds":0,"retries":0})");
    // Exact equality: the text written must parse to the very same double.
    EXPECT_EQ(fromJson<RequestConfig>(*parseJson(written))->IntervalSeconds, value);
  }
}

TEST(JsonTest, EscapesHtmlSignificantCharactersAndLineSeparators) {
  CheckResult result;
  result.TargetURL = "http://h/?a=<b>&c=\xE2\x80\xA8\xE2\x80\xA9\"";
  std::string text = writeJson(toJson(result), JsonStyle::Compact);
  // Only the five named characters are escaped; the quote keeps its usual \" form.
  EXPECT_NE(text.find(R"("target_url":"http://h/?a=\u003cb\u003e\u0026c=\u2028\u2029\"")"), std::string::npos) << text;
  EXPECT_EQ(fromJson<CheckResult>(*parseJson(text))->TargetURL, result.TargetURL);
}

TEST(JsonTest, OmittedWhenEmptyAndNeverWrittenFields) {
  CheckSummary summary;
  EXPECT_FALSE(toJson(summary).contains("blocked_url"));
  summary.BlockedURL = "http://h/x";
  // When set, "blocked_url" is the last key of the summary.
  EXPECT_EQ(toJson(summary).back(), "http://h/x");

  RunHistory row;
  EXPECT_FALSE(toJson(row).contains("saved_files"));
  row.SavedFiles = TextList(std::vector<std::string>{});
  // Unlike the other lists, "saved_files" is left out both when unset and when set but empty.
  EXPECT_FALSE(toJson(row).contains("saved_files"));
  row.SavedFiles = {"/out/a.csv"};
  EXPECT_EQ(toJson(row)["saved_files"], Json::array({"/out/a.csv"}));
  EXPECT_FALSE(toJson(row).contains("stop_reason"));

  CheckResult result;
  // A default CheckResult writes every field with its zero value, in field order.
  EXPECT_EQ(writeJson(toJson(result), JsonStyle::Compact),
            R"({"source_url":"","target_url":"","final_url":"","url_type":"","status_code":0,"result":"",)"
            R"("result_detail":"","depth":0,"is_crawl_target":false,"anchor_text":""})");
}

TEST(JsonTest, IndentedStyleWritesEmptyContainersCompactly) {
  Json value = Json::object();
  value["a"] = Json::array();
  value["b"] = Json::object();
  // Even in the indented style an empty array or object stays on one line.
  EXPECT_EQ(writeJson(value, JsonStyle::Indented), "{\n  \"a\": [],\n  \"b\": {}\n}");
}

TEST(JsonTest, InvalidUtf8IsReplacedNotFatal) {
  Json value = std::string("a\xFFz");
  // Writing never fails on bad UTF-8: the 0xFF byte becomes the three bytes of U+FFFD.
  EXPECT_EQ(writeJson(value, JsonStyle::Compact), "\"a\xEF\xBF\xBDz\"");
  EXPECT_FALSE(parseJson("{\"a\":"));
}

// Parsing keeps each object's keys in the order read; a repeated key keeps its first
// place and takes the later value. Wide objects are indexed, so they are checked too.
TEST(JsonTest, ParsingKeepsKeyOrderAndTheLaterOfRepeatedKeys) {
  // Forty keys from k39 down to k0, then k5 again, so the expected text keeps k5 in its first
  // place with "later".
  std::string wide = "{";
  std::string wideWritten = "{";
  for (int i = 39; i >= 0; --i) {
    wide += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    wideWritten += "\"k" + std::to_string(i) + "\":" + (i == 5 ? std::string("\"later\"") : std::to_string(i)) + ",";
  }
  wide += "\"k5\":\"later\"}";
  // Replaces the trailing comma left by the loop.
  wideWritten.back() = '}';
  const std::pair<std::string, std::string> cases[] = {
      {R"({"b":1,"a":2,"b":3})", R"({"b":3,"a":2})"},
      {R"([{"z":{"y":[1,{"q":null}],"x":true}},[],{}])", R"([{"z":{"y":[1,{"q":null}],"x":true}},[],{}])"},
      {R"({"b":{"c":1},"a":0,"b":[2]})", R"({"b":[2],"a":0})"},
      {wide, wideWritten},
  };
  for (const auto& [text, written] : cases) {
    auto parsed = parseJson(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(writeJson(*parsed, JsonStyle::Compact), written);
  }
  // Text after the value makes the parse fail.
  EXPECT_FALSE(parseJson(R"({"a":1} trailing)"));
}

}  // namespace
}  // namespace qm
