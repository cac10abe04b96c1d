#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_lock.h"
#include "model/profile.h"

namespace qm {

// The user's profiles, one JSON file per profile ("<id>.json") in the
// "profiles" folder of the data folder; a file holding an id other than its
// name is left alone as no profile. Nothing is cached: every operation
// reads the folder afresh. One lock covers each whole operation, so two saves
// at the same moment cannot both take one name or one position; each operation
// that writes also holds "profiles.lock" beside the folder, so another process
// on the same data folder (a command-line run) waits for it.
class ProfileStore {
 public:
  // A profile is a few kilobytes; a larger file is refused as unreadable.
  static constexpr size_t kMaxFileBytes = 1 << 20;

  explicit ProfileStore(std::string dir) : dir_(std::move(dir)) {}

  // The profiles in the user's order; numbers them afresh by last save when
  // any of them has no position yet.
  [[nodiscard]] Result<std::vector<ProfileSummary>> List() const;
  [[nodiscard]] Result<Profile> Get(const std::string& id) const;
  // Stores the profile under its id (a new UUID when empty) and refreshes
  // updated_at; refuses a name that another profile has.
  [[nodiscard]] Result<Profile> Save(Profile profile) const;
  // Stores a copy under a new id and the first free "<name>_コピー[n]".
  [[nodiscard]] Result<Profile> Duplicate(const std::string& id) const;
  // Gives the listed profiles the positions 1, 2, 3 ...; stops at the first failure.
  [[nodiscard]] Status Reorder(const std::vector<std::string>& ids) const;
  [[nodiscard]] Status Delete(const std::string& id) const;

  [[nodiscard]] const std::string& Dir() const { return dir_; }

 private:
  // Every readable profile in file-name order, each file's id its name; fails only when
  // the folder cannot be read.
  [[nodiscard]] Result<std::vector<Profile>> readAll() const;
  // "<id>.json"; a file holding another id is no profile (a load failure).
  [[nodiscard]] Result<Profile> readFile(const std::string& id) const;
  [[nodiscard]] Result<Profile> getLocked(const std::string& id) const;
  // `others`: the folder's profiles as read under the same lock.
  [[nodiscard]] Result<Profile> saveLocked(Profile profile, const Result<std::vector<Profile>>& others) const;
  // The position after the last one; 1 when the folder could not be read.
  [[nodiscard]] Result<int64_t> nextPositionLocked(const Result<std::vector<Profile>>& others) const;
  [[nodiscard]] Status writeFile(const Profile& profile) const;
  // The lock shared with other processes, waited for at most kStoreLockWait.
  [[nodiscard]] Result<FileLock> lockAcrossProcesses() const;

  std::string dir_;
  mutable std::mutex mu_;
};

// Opens the store in "<dataDir>/profiles", creating the folder when needed.
[[nodiscard]] Result<std::unique_ptr<ProfileStore>> newProfileStore(const std::string& dataDir);

}  // namespace qm
