#include "store/run_history_store.h"

#include "base/file_io.h"
#include "model/json.h"
#include "store/store_errors.h"
#include "store/store_files.h"

namespace qm {

Result<std::unique_ptr<JsonRunHistoryStore>> newRunHistoryStore(const std::string& dataDir) {
  if (auto made = createDirectories(dataDir); !made) return std::unexpected(made.error());
  return std::make_unique<JsonRunHistoryStore>(dataDir + "/run_history.json");
}

Result<std::vector<RunHistory>> JsonRunHistoryStore::load() const {
  auto bytes = store::readStoredFile(path_);
  if (!bytes) {
    if (bytes.error().Is(kErrNotFound)) return std::vector<RunHistory>{};
    return std::unexpected(bytes.error());
  }
  return store::parseList<RunHistory>(*bytes);
}

Status JsonRunHistoryStore::write(const std::vector<RunHistory>& rows) const {
  Json array = Json::array();
  for (const auto& row : rows) array.push_back(toJson(row));
  return store::writeJsonFile(path_, writeJson(array, JsonStyle::Indented));
}

Status JsonRunHistoryStore::Save(const RunHistory& row) {
  std::lock_guard lock(mu_);
  std::vector<RunHistory> rows{row};
  if (auto stored = load()) {
    size_t keep = std::min(stored->size(), kMaxRows - 1);
    rows.insert(rows.end(), std::make_move_iterator(stored->begin()),
                std::make_move_iterator(stored->begin() + static_cast<std::ptrdiff_t>(keep)));
  }
  return write(rows);
}

Result<std::vector<RunHistory>> JsonRunHistoryStore::List(int limit) const {
  std::lock_guard lock(mu_);
  auto rows = load();
  if (!rows) return std::vector<RunHistory>{};
  if (limit > 0 && static_cast<size_t>(limit) < rows->size()) rows->resize(static_cast<size_t>(limit));
  return rows;
}

}  // namespace qm
