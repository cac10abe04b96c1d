/*
 * Checks scanResultArray against the full decode, parseList<CheckResult>, which has the last word.
 * The scanner may refuse any text, but it must never take one the decoder refuses, and where both
 * take a text they must agree on the count and on each element of the page. Fixed lists cover
 * texts both take, texts both refuse, and the rare valid forms left to the decoder. A paging test
 * checks offsets and limits. A seeded random damage loop then hunts for any text that the scanner
 * alone takes.
 */
#include "store/result_array_scan.h"

#include <gtest/gtest.h>

#include <random>

#include "model/json.h"
#include "store/store_files.h"

namespace qm::store {
namespace {

// The scanner may refuse what the full decode takes (the caller then decodes
// in full), never the other way round; where both take a text, they agree on
// the count and on every element of the page.
void expectAgreesWithFullDecode(std::string_view text, uint64_t offset, uint64_t limit) {
  auto scanned = scanResultArray(text, offset, limit);
  // A refusal is always acceptable, because the caller then decodes in full, so only an accepted
  // text needs checking.
  if (!scanned) return;
  auto full = parseList<CheckResult>(text);
  ASSERT_TRUE(full) << "scanner took what the decoder refuses: " << text << "\n" << full.error().Message();
  ASSERT_EQ(scanned->Total, static_cast<int64_t>(full->size())) << text;
  // The expected page is what is left after `offset`, capped at `limit`. For example, 3 elements
  // with offset 1 and limit 10 give min(2, 10) = 2, and an offset at or past the end gives 0.
  size_t expectedCount = offset < full->size() ? std::min<uint64_t>(full->size() - offset, limit) : 0;
  ASSERT_EQ(scanned->Results.size(), expectedCount) << text;
  for (size_t i = 0; i < expectedCount; ++i) EXPECT_EQ(scanned->Results[i], (*full)[offset + i]) << text;
}

TEST(ResultArrayScanTest, TakesWhatTheStoreWritesAndValidVariants) {
  // These cover surrounding whitespace, null elements, a row as the store writes it, keys in mixed
  // letter case, the int64 extremes and -0, escapes including a surrogate pair, unknown keys
  // holding any JSON value, and non-ASCII or empty keys.
  const char* texts[] = {
      "[]",
      " \r\n\t[ ]\n",
      "[null,{},null]",
      R"([{"source_url":"https://a.example/","target_url":"https://a.example/x","final_url":"https://a.example/x","url_type":"internal_html","status_code":200,"result":"ok","result_detail":"200","depth":0,"is_crawl_target":true,"anchor_text":""}])",
      R"([ { "DEPTH" : -0 , "Status_Code": 9223372036854775807 }, {"depth": -9223372036854775808} ])",
      R"([{"source_url":null,"depth":null,"is_crawl_target":null,"url_type":"\u003c\"\\\/\b\f\n\r\t\ud83d\ude00é漢"}])",
      R"([{"extra":{"a":[1,-2.5e+3,true,false,null,{"b":[[]]}],"c":"\u0000"},"links":["x"],"big":123456789012345678901234567890,"f":1E300}])",
      R"([{"résumé":1,"":"","is_crawl_target":false}])",
      R"([{"TARGET_URL":"a\"b\\c\/d\u00e9\u3000\ud834\udd1e","result":"","Is_Crawl_Target":true,"status_code":-404}])",
  };
  for (const char* text : texts) {
    // The scanner must take these itself, not just agree when it takes them.
    EXPECT_TRUE(scanResultArray(text, 0, 10)) << text;
    expectAgreesWithFullDecode(text, 0, 10);
    // An offset of 1 with a limit of 1 checks a page that skips the first element. It is empty for
    // one-element arrays.
    expectAgreesWithFullDecode(text, 1, 1);
  }
}

TEST(ResultArrayScanTest, RefusesWhatTheDecoderRefuses) {
  // These cover truncation, trailing text, a non-array top level, non-object elements, broken
  // syntax, result fields of the wrong type (1.0 and 1e2 are refused for an integer field),
  // malformed or out-of-range numbers, bad escapes, lone surrogates, a raw tab inside a string,
  // invalid UTF-8 bytes, mismatched brackets and a trailing form feed.
  const char* texts[] = {
      "",
      "[",
      "[{}",
      "[{},]",
      "[,{}]",
      "[{}] x",
      "[{}][]",
      "{}",
      "[1]",
      "[\"x\"]",
      "[[]]",
      "[true]",
      R"([{"a"}])",
      R"([{"a":}])",
      R"([{"a":1,}])",
      R"([{"a" 1}])",
      R"([{a:1}])",
      R"([{"depth":"1"}])",
      R"([{"depth":1.0}])",
      R"([{"depth":1e2}])",
      R"([{"status_code":true}])",
      R"([{"is_crawl_target":0}])",
      R"([{"is_crawl_target":"true"}])",
      R"([{"result":200}])",
      R"([{"URL_TYPE":[]}])",
      R"([{"x":01}])",
      R"([{"x":-}])",
      R"([{"x":1.}])",
      R"([{"x":.5}])",
      R"([{"x":1e}])",
      R"([{"x":+1}])",
      R"([{"x":1e999}])",
      R"([{"x":NaN}])",
      R"([{"x":tru}])",
      R"([{"x":nul}])",
      R"([{"x":"\x"}])",
      R"([{"x":"\u12"}])",
      R"([{"x":"\ud800"}])",
      R"([{"x":"\udc00"}])",
      R"([{"x":"\ud800\u0041"}])",
      "[{\"x\":\"a\tb\"}]",
      "[{\"x\":\"\xC0\xAF\"}]",
      "[{\"x\":\"\xED\xA0\x80\"}]",
      "[{\"x\":\"\xF4\x90\x80\x80\"}]",
      "[{\"x\":\"\xE2\x82\"}]",
      "[{\"x\":\"\xFF\"}]",
      "[{\"x\":[1,2}]",
      "[{\"x\":{\"y\":1]}]",
      "[{\"x\":[[[[",
      "[{\"x\":\"open}]",
      "[{}]\x0c",
  };
  for (const char* text : texts) {
    EXPECT_FALSE(scanResultArray(text, 0, 10)) << text;
    // The decoder's refusal shows the scanner's refusal is required, not a mere fallback.
    EXPECT_FALSE(parseList<CheckResult>(text)) << text;
  }
}

TEST(ResultArrayScanTest, LeavesRareValidFormsToTheFullDecode) {
  // These are the rare forms the header lists as left to the full decode.
  const char* texts[] = {
      "\xEF\xBB\xBF[]",
      "null",
      R"([{"d\u0065pth":1}])",
      R"([{"depth":"x","depth":1}])",
      R"([{"depth":1,"Depth":2,"depth":3}])",
      R"([{"x":1e-400}])",
  };
  for (const char* text : texts) {
    EXPECT_FALSE(scanResultArray(text, 0, 10)) << text;
    EXPECT_TRUE(parseList<CheckResult>(text)) << text;
  }
}

TEST(ResultArrayScanTest, PicksThePageAndCountsAll) {
  std::string text = "[";
  // Each element's depth equals its index, so a page's first and last depth show which elements it
  // holds.
  for (int i = 0; i < 30; ++i) text += (i ? "," : "") + std::string(R"({"depth":)") + std::to_string(i) + "}";
  text += "]";
  // Offset 25 with limit 10 leaves only indices 25 to 29, so the page holds 5 elements while Total
  // still counts all 30.
  auto page = scanResultArray(text, 25, 10);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->Total, 30);
  ASSERT_EQ(page->Results.size(), 5u);
  EXPECT_EQ(page->Results.front().Depth, 25);
  EXPECT_EQ(page->Results.back().Depth, 29);
  EXPECT_TRUE(scanResultArray(text, 30, 10)->Results.empty());
  EXPECT_TRUE(scanResultArray(text, 0, 0)->Results.empty());
  // The largest possible limit still returns every element.
  EXPECT_EQ(scanResultArray(text, 0, UINT64_MAX)->Results.size(), 30u);
}

// Damaged copies of a valid file: whatever the scanner takes, the decoder takes alike.
TEST(ResultArrayScanTest, DamagedFilesNeverPassTheScannerAlone) {
  // The base is a valid file with escapes, non-ASCII text, a null element, mixed-case keys and
  // nested unknown values, so edits can break it in many ways.
  const std::string base =
      R"([{"source_url":"https://a.example/ü","target_url":"https://a.example/x?\u0026=1","final_url":"","url_type":"internal_html",)"
      R"("status_code":404,"result":"404","result_detail":"404","depth":2,"is_crawl_target":false,"anchor_text":"\ud83d\ude00"},)"
      R"(null,{"Depth":-1,"other":[{"k":[1.5e3,"v",true]},null],"Result":"5xx"}])";
  // The alphabet holds JSON punctuation, digits, the letters of true/false/null and a few
  // non-ASCII and control bytes, so edits often yield nearly valid text.
  const std::string alphabet = "{}[]\",:\\/ 0123456789-+.eEtrufalsnu\xC3\xA9\xED\xA0\x80\x01";
  // A fixed seed makes every run try the same damaged texts, so a failure repeats.
  std::mt19937 random(20250301);
  for (int round = 0; round < 10000; ++round) {
    std::string text = base;
    int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      size_t at = random() % text.size();
      char c = alphabet[random() % alphabet.size()];
      // Each edit overwrites, deletes or inserts one character, or duplicates a run of 0 to 23
      // characters at a random position.
      switch (random() % 4) {
        case 0: text[at] = c; break;
        case 1: text.erase(at, 1); break;
        case 2: text.insert(at, 1, c); break;
        default: text.insert(at, text.substr(at, random() % 24)); break;
      }
    }
    // The page uses an offset of 0 to 2 and a limit of 1 to 3, so the page checks apply to the
    // short base array.
    expectAgreesWithFullDecode(text, random() % 3, 1 + random() % 3);
    // This stops at the first fatal failure instead of reporting up to 10000 more.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace qm::store
