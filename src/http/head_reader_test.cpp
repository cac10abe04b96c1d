/*
 * Tests HeadReader by feeding it raw head lines and checking which line ended the final head,
 * whether the reader is done, and the head it kept. The first test runs a table of exchanges:
 * interim 1xx heads, a followed redirect, repeated fields, trailers after the final head and no
 * status line at all. The second test reads one status line per case, then one field, and checks
 * the status parsed.
 */
#include "http/head_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::http {
namespace {

struct Case {
  const char* Name;
  bool Following;
  std::vector<std::string_view> Lines;
  int EndsAt;  // index of the line that ended the final head; -1: none did
  // Compared whole, so any field a case leaves out must come out empty: the followed redirect
  // expects no Location, because the second status line starts a fresh head.
  ResponseHead Head;
};

TEST(HeadReader, FindsTheFinalHeadAmongInterimRedirectAndTrailerLines) {
  // In "first values" the empty content-type field is the first one seen, so Content-Type stays
  // empty, and Location is "/a" with its blanks and tab trimmed. In "redirect without location" an
  // empty Location makes the 302 final even while following.
  const Case cases[] = {
      {"plain",
       false,
       {"HTTP/1.1 200 OK\r\n", "Content-Type: text/html\r\n", "\r\n"},
       2,
       {.Status = 200, .ContentType = "text/html"}},
      {"interim first",
       false,
       {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 103 Early Hints\r\n", "Content-Type: a/b\r\n", "\r\n",
        "HTTP/2 404\r\n", "\r\n"},
       6,
       {.Status = 404}},
      {"first values",
       false,
       {"HTTP/1.1 302 Found\r\n", "content-type:\r\n", "Content-Type: text/html\r\n", "LOCATION:  /a \t\r\n",
        "Location: /b\r\n", "\r\n"},
       5,
       {.Status = 302, .Location = "/a"}},
      {"followed redirect",
       true,
       {"HTTP/1.1 301 Moved\r\n", "Location: /next\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "\r\n"},
       4,
       {.Status = 200}},
      {"redirect without location", true, {"HTTP/1.1 302 Found\r\n", "Location: \r\n", "\r\n"}, 2, {.Status = 302}},
      {"trailers",
       false,
       {"HTTP/1.1 200 OK\r\n", "Content-Type: text/plain\r\n", "\r\n", "Content-Type: image/gif\r\n", "\r\n"},
       2,
       {.Status = 200, .ContentType = "text/plain"}},
      {"no status", false, {"Content-Type: text/plain\r\n", "\r\n"}, -1, {.ContentType = "text/plain"}},
  };
  for (const Case& c : cases) {
    HeadReader reader(c.Following);
    // Once a line ends the final head, Add answers false to every later line, so trailers cannot
    // move this index.
    int endedAt = -1;
    for (size_t i = 0; i < c.Lines.size(); ++i) {
      if (reader.Add(c.Lines[i])) endedAt = static_cast<int>(i);
    }
    EXPECT_EQ(endedAt, c.EndsAt) << c.Name;
    EXPECT_EQ(reader.Done(), c.EndsAt >= 0) << c.Name;
    EXPECT_EQ(reader.Head(), c.Head) << c.Name;
  }
}

// The status as libcurl reads the line: "HTTP/" in any case, any blanks before
// the code; anything else is no status (0), never one that could pass for "ok".
TEST(HeadReader, ReadsTheStatusCodeAfterTheVersionAndItsBlanks) {
  struct StatusCase {
    std::string_view Line;
    int64_t Status;
  };
  // Only a digit right after the three breaks a code: "404x" gives 404 but "4040" gives 0, and
  // "099" gives 0 because it is below 100.
  const StatusCase cases[] = {
      {"HTTP/1.1 404 Not Found\r\n", 404},
      {"http/1.1 404 Not Found\r\n", 404},
      {"Http/1.0 410 Gone\r\n", 410},
      {"HTTP/1.1  404 Not Found\r\n", 404},
      {"HTTP/1.1 \t 503 x\r\n", 503},
      {"HTTP/2 200\r\n", 200},
      {"HTTP/1.1 404x\r\n", 404},
      {"HTTP/1.1 999 x\r\n", 999},
      {"HTTP/1.1 abc\r\n", 0},
      {"HTTP/1.1 4040 x\r\n", 0},
      {"HTTP/1.1 40 x\r\n", 0},
      {"HTTP/1.1 099 x\r\n", 0},
      {"HTTP/1.1 +404\r\n", 0},
      {"HTTP/1.1\r\n", 0},
  };
  for (const StatusCase& c : cases) {
    HeadReader reader(false);
    reader.Add(c.Line);
    reader.Add("Content-Type: text/html\r\n");
    EXPECT_EQ(reader.Head().Status, c.Status) << c.Line;
    EXPECT_EQ(reader.Head().ContentType, "text/html") << c.Line << ": read as a status line";
  }
}

}  // namespace
}  // namespace qm::http
