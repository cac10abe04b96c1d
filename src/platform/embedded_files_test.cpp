/*
 * Checks the embedded files: they are sorted, none is empty, and index.html holds the page title.
 * Every file must be found by its own request path, also with a query and fragment, and malformed
 * or unknown paths must find nothing. Media and content types must follow the extension regardless
 * of its case, add a charset only for text, and fall back to octet-stream.
 */
#include "platform/embedded_files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm {
namespace {

TEST(EmbeddedFilesTest, HoldTheSortedPageWithItsIndex) {
  auto files = embeddedFiles();
  ASSERT_FALSE(files.empty());
  // findEmbeddedFile's binary search depends on this order.
  EXPECT_TRUE(std::ranges::is_sorted(files, {}, &EmbeddedFile::Path));
  for (const auto& file : files) EXPECT_FALSE(file.Bytes.empty()) << file.Path;

  // "/" must map to index.html.
  const EmbeddedFile* index = findEmbeddedFile("/");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->Path, "index.html");
  EXPECT_NE(index->Bytes.find("<title>Quillmarsh</title>"), std::string_view::npos);
}

TEST(EmbeddedFilesTest, RequestPathsFindEveryFileAndNothingElse) {
  for (const auto& file : embeddedFiles()) {
    std::string path = "/" + std::string(file.Path);
    // Comparing addresses shows the lookup returns the table entry itself, not a copy.
    EXPECT_EQ(findEmbeddedFile(path), &file) << path;
    EXPECT_EQ(findEmbeddedFile(path + "?v=2#top"), &file) << path;
  }
  EXPECT_EQ(findEmbeddedFile("/index.html"), findEmbeddedFile("/"));
  // "" and "index.html" lack the leading slash. "/../index.html" and "/assets/" are compared
  // literally and match nothing. "//index.html" keeps a slash after the first one is removed.
  for (std::string_view path : {"", "index.html", "/missing.js", "/../index.html", "/assets/", "//index.html"}) {
    EXPECT_EQ(findEmbeddedFile(path), nullptr) << path;
  }
}

TEST(EmbeddedFilesTest, MediaTypesFollowTheFileName) {
  struct Case {
    std::string_view Path;
    std::string_view MediaType;
    std::string_view ContentType;
  };
  for (const Case& c : {
           Case{"index.html", "text/html", "text/html; charset=utf-8"},
           Case{"assets/index.js", "text/javascript", "text/javascript; charset=utf-8"},
           Case{"assets/index.CSS", "text/css", "text/css; charset=utf-8"},
           Case{"assets/logo.svg", "image/svg+xml", "image/svg+xml; charset=utf-8"},
           Case{"assets/logo.png", "image/png", "image/png"},
           Case{"assets/font.woff2", "font/woff2", "font/woff2"},
           Case{"assets.d/README", "application/octet-stream", "application/octet-stream"},
       }) {
    EXPECT_EQ(mediaTypeFor(c.Path), c.MediaType) << c.Path;
    EXPECT_EQ(contentTypeFor(c.Path), c.ContentType) << c.Path;
  }
}

}  // namespace
}  // namespace qm
