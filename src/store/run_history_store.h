#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/file_lock.h"
#include "ports/run_history_store.h"

namespace qm {

// The newest runs, newest first, in "run_history.json" of the data folder.
// One lock covers each whole operation, so a Save's read, change and write
// never interleave with another call in this process; a Save and a List also
// hold "run_history.json.lock" beside the file, so that another process on the
// same data folder can neither overwrite this one's row nor set its file aside.
class JsonRunHistoryStore : public ports::RunHistoryStore {
 public:
  static constexpr size_t kMaxRows = 50;

  explicit JsonRunHistoryStore(std::string path) : path_(std::move(path)) {}

  // Far more than 50 rows ever take; a larger file is unreadable.
  static constexpr size_t kMaxFileBytes = 16 << 20;

  // Puts the row in front and keeps the newest 50. An unreadable or invalid
  // file is first set aside (see below) and the history starts afresh; when
  // it cannot be set aside, nothing is written and the error returned.
  Status Save(const RunHistory& row) override;
  // The first `limit` rows, or all of them when `limit` is 0 or less. An
  // unreadable or invalid file reads as no rows and is set aside. Fails only
  // when the lock cannot be had.
  [[nodiscard]] Result<std::vector<RunHistory>> List(int limit) const override;

  // The name given to the last unreadable history file set aside
  // ("run_history.unreadable-<date>-<time>.json" beside it), once: the
  // next call answers nothing until another file is set aside.
  [[nodiscard]] std::optional<std::string> TakeSetAsideName();

  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  // The stored rows; an unreadable file is renamed out of the way first.
  [[nodiscard]] Result<std::vector<RunHistory>> load() const;
  [[nodiscard]] Status setAside() const;
  [[nodiscard]] Status write(const std::vector<RunHistory>& rows) const;
  // The lock shared with other processes, waited for at most kStoreLockWait.
  [[nodiscard]] Result<FileLock> lockAcrossProcesses() const;

  std::string path_;
  mutable std::mutex mu_;
  mutable std::optional<std::string> setAsideName_;
};

// Opens the store on "<dataDir>/run_history.json", creating the data folder
// when needed; the file itself appears with the first Save.
[[nodiscard]] Result<std::unique_ptr<JsonRunHistoryStore>> newRunHistoryStore(const std::string& dataDir);

}  // namespace qm
