/*
 * Checks classifyStatus on codes from every range, with the label and detail each one gets, and
 * isHTMLResponse on pairs of Content-Type and URL.
 */
#include "checker/response_rules.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ClassifyStatusTest, LabelsEveryStatusRange) {
  struct Case {
    int64_t Status;
    StatusVerdict Verdict;
  };
  // Client errors other than 403, 404, 410 and 429 get the ok label, and 600 counts as 5xx since
  // only a lower bound is checked.
  const Case cases[] = {
      {200, {"ok", "200"}},
      {204, {"ok", "204"}},
      {101, {"ok", "101"}},
      {400, {"ok", "400"}},
      {401, {"ok", "401"}},
      {405, {"ok", "405"}},
      {403, {"blocked", "blocked (403)"}},
      {429, {"blocked", "blocked (429)"}},
      {404, {"404", "404"}},
      {410, {"404", "410"}},
      {500, {"5xx", "500"}},
      {503, {"5xx", "503"}},
      {599, {"5xx", "599"}},
      {600, {"5xx", "600"}},
      {301, {"5xx", "redirect_limit (301)"}},
      {304, {"5xx", "redirect_limit (304)"}},
      {399, {"5xx", "redirect_limit (399)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(classifyStatus(c.Status), c.Verdict) << c.Status;
}

TEST(IsHTMLResponseTest, DecidesByContentTypeThenByPath) {
  struct Case {
    const char* ContentType;
    const char* URL;
    bool HTML;
  };
  // The path rows show that only the decoded last segment counts. A dot in an earlier segment or
  // in the query is ignored, %2E is decoded to a dot, and the extension is matched in any case.
  const Case cases[] = {
      // A media type that parses decides alone, whatever the path says.
      {"text/html; charset=utf-8", "http://h/report.pdf", true},
      {"TEXT/HTML; CHARSET=UTF-8", "http://h/x.png", true},
      {"text/html-fragment", "http://h/x.png", true},
      {"application/xhtml+xml", "http://h/page.html", false},
      {"text/plain", "http://h/", false},
      {"image/png", "http://h/a", false},
      // No header, an empty one or one that does not parse: the path decides.
      {"", "http://h/", true},
      {"", "http://h", true},
      {"", "http://h/docs/page", true},
      {"", "http://h/INDEX.HTM", true},
      {"", "http://h/a/page.Html?x=1.pdf", true},
      {"", "http://h/report.pdf", false},
      {"", "http://h/2.0/item", true},
      {"", "http://h/2.0/item.json", false},
      {"", "http://h/a%2Epdf", false},
      {"text/html; charset", "http://h/report.pdf", false},
      {"text/html; charset", "http://h/page.htm", true},
      {"html", "http://h/logo.svg", false},
      {"html", "http://h/about", true},
  };
  for (const Case& c : cases) {
    // StatusCode is set, but isHTMLResponse does not read it.
    EXPECT_EQ(isHTMLResponse({.FinalURL = c.URL, .StatusCode = 200, .ContentType = c.ContentType}), c.HTML)
        << c.ContentType << " " << c.URL;
  }
}

}  // namespace
}  // namespace qm
