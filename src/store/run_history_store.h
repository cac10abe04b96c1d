#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ports/run_history_store.h"

namespace qm {

// The newest runs, newest first, in "run_history.json" of the data folder.
// One lock covers each whole operation, so a Save's read, change and write
// never interleave with another call in this process.
class JsonRunHistoryStore : public ports::RunHistoryStore {
 public:
  static constexpr size_t kMaxRows = 50;

  explicit JsonRunHistoryStore(std::string path) : path_(std::move(path)) {}

  // Puts the row in front and keeps the newest 50. An unreadable or invalid
  // file counts as an empty history and is replaced.
  Status Save(const RunHistory& row) override;
  // The first `limit` rows, or all of them when `limit` is 0 or less; never fails:
  // an unreadable or invalid file reads as no rows.
  [[nodiscard]] Result<std::vector<RunHistory>> List(int limit) const override;

  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  [[nodiscard]] Result<std::vector<RunHistory>> load() const;
  [[nodiscard]] Status write(const std::vector<RunHistory>& rows) const;

  std::string path_;
  mutable std::mutex mu_;
};

// Opens the store on "<dataDir>/run_history.json", creating the data folder
// when needed; the file itself appears with the first Save.
[[nodiscard]] Result<std::unique_ptr<JsonRunHistoryStore>> newRunHistoryStore(const std::string& dataDir);

}  // namespace qm
