#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ports/run_result_store.h"

namespace qm {

// What a run stored of its URLs beside the results: how many references each
// has and the status of each redirect followed, by target URL.
struct LinkTotals {
  std::unordered_map<std::string, int64_t> ReferenceCounts;
  std::unordered_map<std::string, int64_t> RedirectStatuses;
};

// One page of the references to a URL and the number of all of them.
struct ReferencePage {
  std::vector<LinkReference> References;
  int64_t Total = 0;
};

// The full result list of each finished run, one compact JSON array per run
// in "<dataDir>/results/<run_id>.json". No lock and no cache.
//
// Beside it, "<run_id>.references.jsonl" holds what the run learnt of those
// URLs (a run stored before there was such a file has none): a first line
//   {"reference_counts":{"<url>":N,...},"redirect_statuses":{"<url>":301,...}}
// and then, for each URL with references, in the order of the results, a line
//   {"target_url":"<url>","references":[{"source_url":"...","link_text":"..."},...]}
// with at most kMaxReferencesPerURL references. A file apart keeps the result
// file as it always was, and its lines let a reader take the counts or one
// URL's references without decoding the rest.
class JsonRunResultStore : public ports::RunResultStore {
 public:
  // A result file is neither written nor read past this size. A stored result takes
  // about 370 bytes, so this holds some 2.9 million results: 29 times the largest run
  // the benchmarks store (100,000 results, 37 MB).
  static constexpr size_t kMaxResultFileBytes = size_t{1} << 30;

  // `maxResultFileBytes` is smaller only in tests.
  explicit JsonRunResultStore(std::string dir, size_t maxResultFileBytes = kMaxResultFileBytes)
      : dir_(std::move(dir)), maxResultFileBytes_(maxResultFileBytes) {}

  // One page from `offset` (at most `limit` results) and the number of all
  // results. kErrNotFound when the run has no file; a file larger than the cap is
  // refused unread (kErrFileTooLarge); read and decode errors come back unchanged.
  // Negative values count as 0.
  [[nodiscard]] Result<ports::ResultPage> Get(const std::string& runId, int64_t offset, int64_t limit) const override;
  // Refuses (kErrFileTooLarge) results whose file would pass the cap, keeping any earlier file.
  Status Save(const std::string& runId, const std::vector<CheckResult>& results) override;
  Status SaveLinks(const std::string& runId, const std::vector<CheckResult>& results,
                   const LinkLedger& ledger) override;

  // kErrNotFound when the run stored no such file (runs stored before it existed).
  [[nodiscard]] Result<LinkTotals> GetLinkTotals(const std::string& runId) const;
  // At most `limit` references to `target` from `offset`, and how many there are
  // (beyond those kept, too); kErrNotFound as above.
  [[nodiscard]] Result<ReferencePage> GetReferences(const std::string& runId, const std::string& target, int64_t offset,
                                                    int64_t limit) const;
  // The stored references to each of `targets` that has any, in one reading of the file.
  [[nodiscard]] Result<std::unordered_map<std::string, ReferenceList>> GetReferenceLists(
      const std::string& runId, const std::unordered_set<std::string>& targets) const;

  // Neither part of the file is read past these sizes.
  static constexpr size_t kMaxLinkTotalsBytes = size_t{64} << 20;
  static constexpr size_t kMaxLinksFileBytes = size_t{512} << 20;

  [[nodiscard]] const std::string& Dir() const { return dir_; }
  [[nodiscard]] std::string FilePath(const std::string& runId) const;
  [[nodiscard]] std::string LinksFilePath(const std::string& runId) const;

 private:
  [[nodiscard]] Error resultFileTooLarge(const std::string& runId) const;

  std::string dir_;
  size_t maxResultFileBytes_;
};

// Opens the store in "<dataDir>/results", creating the folder when needed.
[[nodiscard]] Result<std::unique_ptr<JsonRunResultStore>> newRunResultStore(const std::string& dataDir);

}  // namespace qm
