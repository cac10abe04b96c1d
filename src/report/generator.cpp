#include "report/generator.h"

#include <chrono>
#include <cstdio>
#include <unordered_map>

#include "base/file_io.h"
#include "report/csv_file.h"
#include "report/report_paths.h"
#include "report/user_folders.h"

namespace qm {
namespace {

std::string_view urlTypeLabel(const std::string& type) {
  if (type == kInternalHTML) return "内部HTML";
  if (type == kExternalHTML) return "外部HTML";
  if (type == kInternalResource) return "内部リソース";
  if (type == kExternalResource) return "外部リソース";
  return type;
}

// The calendar date in the zone the time was recorded in, as YYYYMMDD.
std::string localDate(const Timestamp& time) {
  using namespace std::chrono;
  int64_t local = time.UnixSeconds + time.OffsetSeconds;
  int64_t day = local / 86400 - (local % 86400 < 0 ? 1 : 0);
  year_month_day date{sys_days{days{day}}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

// One distinct problem URL: its first result and how many results it has.
struct Entry {
  const CheckResult* First;
  int64_t RefCount;
};

// ref_count: the references the run recorded to the URL; a URL with none
// recorded (a start URL, a listed page) counts its results.
void writeProblemRows(report::CsvFile& file, const std::vector<const CheckResult*>& problems, const LinkLedger& links) {
  file.WriteRecord({"url_type", "url", "result", "result_detail", "ref_count", "representative_source"});

  std::vector<Entry> entries;
  std::unordered_map<std::string_view, size_t> positions;
  for (const CheckResult* problem : problems) {
    auto [at, added] = positions.try_emplace(problem->TargetURL, entries.size());
    if (added) {
      entries.push_back({problem, 1});
    } else {
      ++entries[at->second].RefCount;
    }
  }
  for (const auto& entry : entries) {
    const CheckResult& r = *entry.First;
    const int64_t references = links.ReferenceTotal(r.TargetURL);
    const int64_t refCount = references > 0 ? references : entry.RefCount;
    file.WriteRecord(
        {urlTypeLabel(r.URLType), r.TargetURL, r.Result, r.ResultDetail, std::to_string(refCount), r.SourceURL});
  }
}

void writeDetailRows(report::CsvFile& file, const std::vector<CheckResult>& results) {
  file.WriteRecord({"source_url", "target_url", "url_type", "result", "result_detail", "depth", "is_crawl_target"});
  for (const auto& r : results) {
    file.WriteRecord({r.SourceURL, r.TargetURL, urlTypeLabel(r.URLType), r.Result, r.ResultDetail,
                      std::to_string(r.Depth), r.IsCrawlTarget ? "true" : "false"});
  }
}

// Writes one report beside its name, then puts it under the first free name: a name
// is taken only as the finished file moves there, so another program finishing a
// report of the same name at once takes the next one.
template <class WriteRows>
Result<std::string> writeReport(const std::string& dir, const std::string& name, WriteRows writeRows) {
  constexpr std::string_view kExt = ".csv";
  auto file = report::CsvFile::Create(report::joinClean(dir, name + std::string(kExt)));
  if (!file) return std::unexpected(file.error());
  writeRows(*file);
  return report::placeUnderFreeName(dir, name, kExt, [&](const std::string& path) { return file->FinishIfFree(path); });
}

}  // namespace

ports::SavedReports Generator::Save(const std::string& /*runId*/, const CheckSummary& summary,
                                    const std::vector<CheckResult>& results, const LinkLedger& links,
                                    const OutputConfig& output) {
  ports::SavedReports saved;
  if (!output.CSV) return saved;

  auto dir = report::expandDir(output.OutputDir);
  if (!dir) {
    saved.Err = dir.error();
    return saved;
  }
  if (auto made = createDirectories(*dir); !made) {
    saved.Err = made.error();
    return saved;
  }
  const std::string base = report::sanitizeFilename(summary.ProfileName) + "_" + localDate(summary.StartedAt);

  std::vector<const CheckResult*> problems;
  for (const auto& r : results) {
    if (r.IsProblem()) problems.push_back(&r);
  }
  // False, with the error kept, when the report could not be written.
  auto keep = [&](const Result<std::string>& path) {
    if (!path) {
      saved.Err = path.error();
      return false;
    }
    saved.Paths.push_back(*path);
    return true;
  };
  if (!problems.empty() &&
      !keep(writeReport(*dir, base, [&](report::CsvFile& file) { writeProblemRows(file, problems, links); }))) {
    return saved;  // no detail report after a failed problem report
  }
  keep(writeReport(*dir, base + "_detail", [&](report::CsvFile& file) { writeDetailRows(file, results); }));
  return saved;
}

}  // namespace qm
