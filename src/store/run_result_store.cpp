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
Result<ports::ResultPage> decodeWholePage(std::string_view bytes, uint64_t offset, uint64_t limit) {
  auto results = store::parseList<CheckResult>(bytes);
  if (!results) return std::unexpected(results.error());
  ports::ResultPage page;
  page.Total = static_cast<int64_t>(results->size());
  if (offset < results->size()) {
    auto first = results->begin() + static_cast<std::ptrdiff_t>(offset);
    auto last = results->begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(results->size(), offset + limit));
    page.Results.assign(std::make_move_iterator(first), std::make_move_iterator(last));
  }
  return page;
}

}  // namespace

Result<std::unique_ptr<JsonRunResultStore>> newRunResultStore(const std::string& dataDir) {
  std::string dir = dataDir + "/results";
  if (auto made = createDirectories(dir); !made) return std::unexpected(made.error());
  removeStaleTemporaries(dir, store::kStaleTemporaryAge);
  return std::make_unique<JsonRunResultStore>(std::move(dir));
}

std::string JsonRunResultStore::FilePath(const std::string& runId) const { return store::jsonFilePath(dir_, runId); }

Status JsonRunResultStore::Save(const std::string& runId, const std::vector<CheckResult>& results) {
  if (!store::isPlainFileId(runId)) return std::unexpected(kErrNotFound);
  auto file = ReplacingFile::Create(FilePath(runId), store::kJsonFileMode);
  if (!file) return std::unexpected(file.error());
  // Element by element, written in pieces: the same bytes as one array, without the whole run in memory twice.
  constexpr size_t kPieceSize = 64 * 1024;
  std::string piece = "[";
  for (size_t i = 0; i < results.size(); ++i) {
    if (i > 0) piece += ',';
    piece += writeJson(toJson(results[i]), JsonStyle::Compact);
    if (piece.size() < kPieceSize) continue;
    if (auto written = file->Write(piece); !written) return written;
    piece.clear();
  }
  piece += ']';
  if (auto written = file->Write(piece); !written) return written;
  return file->Commit();
}

Result<ports::ResultPage> JsonRunResultStore::Get(const std::string& runId, int64_t offset, int64_t limit) const {
  if (!store::isPlainFileId(runId)) return std::unexpected(kErrNotFound);
  auto bytes = store::readStoredFile(FilePath(runId));
  if (!bytes) return std::unexpected(bytes.error());
  auto from = static_cast<uint64_t>(std::max<int64_t>(offset, 0));
  auto count = static_cast<uint64_t>(std::max<int64_t>(limit, 0));
  // The scanner counts the results without building them and decodes only the
  // page; what it is unsure of goes to the full decode.
  if (auto scanned = store::scanResultArray(*bytes, from, count)) {
    return ports::ResultPage{std::move(scanned->Results), scanned->Total};
  }
  return decodeWholePage(*bytes, from, count);
}

}  // namespace qm
