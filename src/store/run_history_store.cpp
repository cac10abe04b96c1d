/*
 * Stores run history as one JSON array file, newest row first, capped at kMaxRows. Save and List
 * both take the in-process mutex and then the cross-process file lock, and only then load the
 * file. The lock therefore spans a Save's read and rewrite, and any setting aside that load does.
 * A file that is too large or does not decode is renamed to a dated "unreadable" name and treated
 * as empty. That name is kept in setAsideName_ until TakeSetAsideName hands it out once.
 */
#include "store/run_history_store.h"

#include <algorithm>
#include <utility>

#include "base/file_io.h"
#include "base/file_lock.h"
#include "base/timestamp.h"
#include "model/json.h"
#include "store/store_errors.h"
#include "store/store_files.h"

namespace qm {

Result<std::unique_ptr<JsonRunHistoryStore>> newRunHistoryStore(const std::string& dataDir) {
  // A folder that cannot be created, for example because a file sits on its path, fails the open
  // before any store exists.
  if (auto made = createDirectories(dataDir); !made) return std::unexpected(made.error());
  removeStaleTemporaries(dataDir, store::kStaleTemporaryAge);
  return std::make_unique<JsonRunHistoryStore>(dataDir + "/run_history.json");
}

Result<std::vector<RunHistory>> JsonRunHistoryStore::load() const {
  auto bytes = store::readStoredFile(path_, kMaxFileBytes);
  if (!bytes) {
    // A missing file is simply an empty history. Any read error other than not-found or too-large
    // is returned without touching the file.
    if (bytes.error().Is(kErrNotFound)) return std::vector<RunHistory>{};
    if (!bytes.error().Is(kErrFileTooLarge)) return std::unexpected(bytes.error());
  }
  // A too-large file leaves `bytes` empty, so it skips decoding and goes straight to being set
  // aside.
  if (bytes) {
    if (auto rows = store::parseList<RunHistory>(*bytes)) return rows;
  }
  // The history becomes empty only after the rename succeeds. If the rename fails, the error is
  // returned, so Save never writes over a damaged file.
  if (auto moved = setAside(); !moved) return std::unexpected(moved.error());
  return std::vector<RunHistory>{};
}

Status JsonRunHistoryStore::setAside() const {
  // "2026-12-16T18:05:12..." gives "20261216-180512".
  std::string stamp = Timestamp::Now().ToRfc3339().substr(0, 19);
  std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
  std::ranges::replace(stamp, 'T', '-');
  // rfind + 1 keeps the trailing slash. With no slash, npos + 1 wraps to 0, giving an empty
  // folder.
  const std::string folder = path_.substr(0, path_.rfind('/') + 1);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    // The first attempt uses the bare stamp. Later ones add "-2" up to "-100", so two files set
    // aside within the same second get distinct names.
    std::string name = "run_history.unreadable-" + stamp + (attempt > 1 ? "-" + std::to_string(attempt) : "") + ".json";
    auto moved = renameIfFree(path_, folder + name);
    if (!moved) return std::unexpected(moved.error());
    // A false answer means the name is taken, so the loop tries the next suffix. Only an actual
    // error stops the loop early.
    if (*moved) {
      // The caller already holds mu_, which guards this field against TakeSetAsideName.
      setAsideName_ = name;
      return {};
    }
  }
  return std::unexpected(Error("実行履歴のファイルを退避できません: " + path_));
}

std::optional<std::string> JsonRunHistoryStore::TakeSetAsideName() {
  std::lock_guard lock(mu_);
  return std::exchange(setAsideName_, std::nullopt);
}

Status JsonRunHistoryStore::write(const std::vector<RunHistory>& rows) const {
  Json array = Json::array();
  for (const auto& row : rows) array.push_back(toJson(row));
  return store::writeJsonFile(path_, writeJson(array, JsonStyle::Indented));
}

Result<FileLock> JsonRunHistoryStore::lockAcrossProcesses() const {
  auto held = FileLock::Acquire(path_ + ".lock", kStoreLockWait);
  if (!held) return std::unexpected(Error::Wrap("実行履歴のロックに失敗", held.error()));
  return held;
}

Status JsonRunHistoryStore::Save(const RunHistory& row) {
  std::lock_guard lock(mu_);
  auto held = lockAcrossProcesses();
  if (!held) return std::unexpected(held.error());
  auto stored = load();
  if (!stored) return std::unexpected(stored.error());
  std::vector<RunHistory> rows{row};
  // At most kMaxRows - 1 stored rows are kept after the new one. For example, 50 stored rows keep
  // 49, for 50 in all, and the oldest is dropped.
  size_t keep = std::min(stored->size(), kMaxRows - 1);
  rows.insert(rows.end(), std::make_move_iterator(stored->begin()),
              std::make_move_iterator(stored->begin() + static_cast<std::ptrdiff_t>(keep)));
  return write(rows);
}

Result<std::vector<RunHistory>> JsonRunHistoryStore::List(int limit) const {
  std::lock_guard lock(mu_);
  // A damaged file may be set aside: never while another program's Save reads or replaces it.
  auto held = lockAcrossProcesses();
  if (!held) return std::unexpected(held.error());
  auto rows = load();
  // Any load failure, including a failed set-aside, reads as no rows, so List fails only when the
  // lock cannot be had.
  if (!rows) return std::vector<RunHistory>{};
  if (limit > 0 && static_cast<size_t>(limit) < rows->size()) rows->resize(static_cast<size_t>(limit));
  return rows;
}

}  // namespace qm
