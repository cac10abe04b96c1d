/*
 * Builds the report generator's test rows and a fixture that saves them into a temporary folder.
 * result() fills a CheckResult from its arguments and gives the other fields fixed values.
 * goldenResults() holds rows whose text has commas, quotes, line breaks, a wide space, a
 * non-breaking space and a leading blank, plus a depth of -1. GeneratorTest sets a profile name, a
 * start time and CSV output under "<temp>/out", and save() passes these with a fixed run id to
 * Generator::Save. For the fixture's lifetime the home variable points at the temporary folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/path_text.h"
#include "report/generator.h"
#include "report/user_folders.h"
#include "testing/environment.h"
#include "testing/temp_dir.h"

// The report generator's tests: rows and a fixture with an output folder of its own.
namespace qm {

inline CheckResult result(std::string source, std::string target, std::string type, std::string label,
                          std::string detail, int64_t depth, bool crawlTarget) {
  CheckResult r;
  r.SourceURL = std::move(source);
  r.TargetURL = std::move(target);
  r.FinalURL = r.TargetURL + "#final";  // in neither report
  r.URLType = std::move(type);
  r.StatusCode = 999;  // in neither report
  r.Result = std::move(label);
  r.ResultDetail = std::move(detail);
  r.Depth = depth;
  r.IsCrawlTarget = crawlTarget;
  r.AnchorText = "anchor";  // in neither report
  return r;
}

// The rows of testdata/detail.csv.
inline std::vector<CheckResult> goldenResults() {
  const std::string home = "https://shop.example/";
  return {
      result("", home, kInternalHTML, "ok", "200", 0, true),
      result(home, home + "missing", kInternalHTML, "404", "404", 1, true),
      result(home + "b", home + "missing", kInternalHTML, "404", "404", 2, true),
      result(home + "c", home + "missing", kInternalHTML, "404", "404", 2, true),
      result(home, "https://cdn.example/a,b.png", kExternalResource, "5xx", "redirect_limit (302)", 1, false),
      result(home, "https://slow.example/", "", "timeout", "timeout", 1, false),
      result(home, home + "q", "odd_type", "blocked", "blocked (403)", 1, false),
      result(" " + home + "lead", "https://partner.example/", kExternalHTML, "404", "say \"hi\"", 2, false),
      result("\\.", home + "img.png", kInternalResource, "5xx", "\u3000全角", 1, false),
      result(home + "c", home + "img.png", kInternalResource, "5xx", "server", 1, false),
      result(home, home + "about", kInternalHTML, "ok", "\u00A0nbsp", 1, true),
      result(home, home + "text", kInternalHTML, "ok", "two\nlines", 1, true),
      result(home, home + "cr", kInternalHTML, "ok", "a\rb", 1, true),
      result(home, home + "slash", kInternalHTML, "ok", "\\..", 1, true),
      result(home, home + "trail", kInternalHTML, "ok", "trailing ", -1, true),
  };
}

// A missing or unreadable file records a failed expectation that names the path, and empty text is
// returned so the test can go on to its other checks.
inline std::string readText(const std::string& path) {
  auto bytes = readWholeFile(path);
  EXPECT_TRUE(bytes) << path;
  return bytes ? *bytes : std::string();
}

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    summary_.ProfileName = "Shop";
    // 00:30 in Tokyo is still the day before in UTC: the local date names the files.
    summary_.StartedAt = *Timestamp::ParseRfc3339("2025-03-01T00:30:00+09:00");
    output_.CSV = true;
    output_.OutputDir = outDir();
  }

  std::string outDir() const { return utf8FromPath(temp_.Path() / "out"); }
  // Each part is joined with the path operator, so the result uses the platform's separator and a
  // non-ASCII name goes through pathFromUtf8.
  std::string inOut(const std::string& name) const { return utf8FromPath(temp_.Path() / "out" / pathFromUtf8(name)); }

  // Always uses the run id "run-id" and the fixture's own links_ ledger, which stays empty unless
  // a test fills it.
  ports::SavedReports save(const std::vector<CheckResult>& results) {
    return generator_.Save("run-id", summary_, results, links_, output_);
  }

  TempDir temp_;
  // Declared after temp_, so the temporary folder exists when its path is read here, and the
  // variable is restored before that folder goes away.
  ScopedEnvironmentVariable home_{report::kHomeVariable, utf8FromPath(temp_.Path())};
  Generator generator_;
  LinkLedger links_;
  CheckSummary summary_;
  OutputConfig output_;
};

}  // namespace qm
