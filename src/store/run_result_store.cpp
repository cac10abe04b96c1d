#include "store/run_result_store.h"

#include <algorithm>

#include "base/file_io.h"
#include "model/json.h"
#include "store/result_array_scan.h"
#include "store/store_errors.h"
#include "store/store_files.h"

namespace qm {
namespace {

// Decodes the whole file, the one authority on what a valid result file is.
Result<engine::ResultPage> decodeWholePage(std::string_view bytes, uint64_t offset, uint64_t limit) {
  auto results = store::parseList<CheckResult>(bytes);
  if (!results) return std::unexpected(results.error());
  engine::ResultPage page;
  page.Total = static_cast<int64_t>(results->size());
  if (offset < results->size()) {
    auto first = results->begin() + static_cast<std::ptrdiff_t>(offset);
    auto last = results->begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(results->size(), offset + limit));
    page.Results.assign(std::make_move_iterator(first), std::make_move_iterator(last));
  }
  return page;
}

// Counts the elements without building them and decodes only the page's.
std::optional<engine::ResultPage> decodeScannedPage(std::string_view bytes, uint64_t offset, uint64_t limit) {
  auto scanned = store::scanResultArray(bytes, offset, limit);
  if (!scanned) return std::nullopt;
  engine::ResultPage page;
  page.Total = scanned->total;
  page.Results.reserve(scanned->elements.size());
  for (std::string_view element : scanned->elements) {
    auto result = store::parseRecord<CheckResult>(element);
    if (!result) return std::nullopt;
    page.Results.push_back(std::move(*result));
  }
  return page;
}

}  // namespace

Result<std::unique_ptr<RunResultStore>> NewRunResultStore(const std::string& dataDir) {
  std::string dir = dataDir + "/results";
  if (auto made = createDirectories(dir); !made) return std::unexpected(made.error());
  return std::make_unique<RunResultStore>(std::move(dir));
}

std::string RunResultStore::filePath(const std::string& runId) const { return store::jsonFilePath(dir_, runId); }

Status RunResultStore::Save(const std::string& runId, const std::vector<CheckResult>& results) {
  if (!store::isPlainFileId(runId)) return std::unexpected(ErrNotFound);
  // Element by element: the same bytes as one array, without a tree of the whole run.
  std::string bytes = "[";
  for (const auto& result : results) {
    if (bytes.size() > 1) bytes += ',';
    bytes += writeJson(toJson(result), JsonStyle::Compact);
  }
  bytes += ']';
  return store::writeJsonFile(filePath(runId), bytes);
}

Result<engine::ResultPage> RunResultStore::Get(const std::string& runId, int64_t offset, int64_t limit) const {
  if (!store::isPlainFileId(runId)) return std::unexpected(ErrNotFound);
  auto bytes = store::readStoredFile(filePath(runId));
  if (!bytes) return std::unexpected(bytes.error());
  auto from = static_cast<uint64_t>(std::max<int64_t>(offset, 0));
  auto count = static_cast<uint64_t>(std::max<int64_t>(limit, 0));
  if (auto page = decodeScannedPage(*bytes, from, count)) return std::move(*page);
  return decodeWholePage(*bytes, from, count);
}

}  // namespace qm
