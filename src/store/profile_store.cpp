#include "store/profile_store.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "base/file_io.h"
#include "base/file_lock.h"
#include "base/path_text.h"
#include "base/uuid.h"
#include "model/json.h"
#include "store/store_errors.h"
#include "store/store_files.h"

namespace qm {
namespace {

constexpr std::string_view kCopySuffix = "_コピー";

// The extension is taken after the last slash or backslash, case-sensitively,
// so "a.JSON" and "a.json.bak" are not profile files.
bool hasJsonExtension(std::string_view name) {
  size_t base = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (base != std::string_view::npos && dot < base)) return false;
  return name.substr(dot) == ".json";
}

// The names of the profile files, sorted like the platform's listing.
Result<std::vector<std::string>> profileFileNames(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(pathFromUtf8(dir), error);
  if (error) return std::unexpected(systemError("open", dir, error.message()));
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    std::string name = utf8FromPath(it->path().filename());
    // A link is not followed: only what is a folder itself is left out.
    std::error_code typeError;
    bool folder = it->symlink_status(typeError).type() == fs::file_type::directory;
    if (hasJsonExtension(name) && !folder) names.push_back(std::move(name));
  }
  if (error) return std::unexpected(systemError("readdirent", dir, error.message()));
  std::sort(names.begin(), names.end());
  return names;
}

bool isNewer(const Timestamp& a, const Timestamp& b) {
  return a.UnixSeconds != b.UnixSeconds ? a.UnixSeconds > b.UnixSeconds : a.Nanos > b.Nanos;
}

void sortByPosition(std::vector<Profile>& profiles) {
  std::stable_sort(profiles.begin(), profiles.end(),
                   [](const Profile& a, const Profile& b) { return a.SortOrder < b.SortOrder; });
}

ProfileSummary summaryOf(const Profile& p) {
  return ProfileSummary{p.ID, p.ProfileName, p.Memo, p.Mode, p.UpdatedAt, p.SortOrder};
}

}  // namespace

Result<std::unique_ptr<ProfileStore>> newProfileStore(const std::string& dataDir) {
  std::string dir = dataDir + "/profiles";
  if (auto made = createDirectories(dir); !made) {
    return std::unexpected(Error::Wrap("profiles ディレクトリの作成に失敗", made.error()));
  }
  removeStaleTemporaries(dir, store::kStaleTemporaryAge);
  return std::make_unique<ProfileStore>(std::move(dir));
}

Result<Profile> ProfileStore::readFile(const std::string& id) const {
  const std::string path = store::jsonFilePath(dir_, id);
  auto bytes = store::readStoredFile(path, kMaxFileBytes);
  if (!bytes) return std::unexpected(bytes.error());
  auto decoded = store::parseRecord<Profile>(*bytes);
  // A record without an id ("null", "{}") names no file and is no profile.
  if (decoded && decoded->ID.empty()) decoded = std::unexpected(Error("id がありません"));
  // The store writes each profile to "<id>.json"; a file whose id differs is a copy or a
  // rename made outside it. Taken as a profile, it would be written over the file its id
  // names, and what the list showed could not be opened or deleted by its id.
  if (decoded && decoded->ID != id)
    decoded = std::unexpected(Error("id \"" + decoded->ID + "\" がファイル名と異なります"));
  if (!decoded) {
    return std::unexpected(
        Error::WithCause("JSON パースに失敗 (" + id + ".json): " + decoded.error().Message(), decoded.error()));
  }
  return decoded;
}

Status ProfileStore::writeFile(const Profile& profile) const {
  // The id comes from the file's own content too; it must not point outside the folder.
  if (!store::isPlainFileId(profile.ID)) return std::unexpected(kErrNotFound);
  std::string bytes = writeJson(toJson(profile), JsonStyle::Indented);
  // What readFile would refuse is not written: the profile would vanish from the list.
  if (bytes.size() > kMaxFileBytes) {
    return std::unexpected(Error("プロファイルが大きすぎるため保存できません (" + std::to_string(bytes.size()) +
                                 " バイト、上限 " + std::to_string(kMaxFileBytes) + " バイト)"));
  }
  if (auto written = store::writeJsonFile(store::jsonFilePath(dir_, profile.ID), bytes); !written) {
    return std::unexpected(Error::Wrap("ファイル書き込みに失敗", written.error()));
  }
  return {};
}

Result<std::vector<Profile>> ProfileStore::readAll() const {
  auto names = profileFileNames(dir_);
  if (!names) return std::unexpected(names.error());
  std::vector<Profile> profiles;
  profiles.reserve(names->size());
  for (const auto& name : *names) {
    // A file that cannot be read or decoded is no profile to the scans.
    const std::string id = name.substr(0, name.size() - std::string_view(".json").size());
    if (auto profile = readFile(id)) profiles.push_back(std::move(*profile));
  }
  return profiles;
}

Result<FileLock> ProfileStore::lockAcrossProcesses() const {
  auto lock = FileLock::Acquire(dir_ + ".lock", kStoreLockWait);
  if (!lock) return std::unexpected(Error::Wrap("profiles のロックに失敗", lock.error()));
  return lock;
}

Result<std::vector<ProfileSummary>> ProfileStore::List() const {
  std::lock_guard lock(mu_);
  auto held = lockAcrossProcesses();
  if (!held) return std::unexpected(held.error());
  auto profiles = readAll();
  if (!profiles) return std::unexpected(Error::Wrap("profiles ディレクトリの読み取りに失敗", profiles.error()));

  bool unnumbered = std::any_of(profiles->begin(), profiles->end(), [](const Profile& p) { return p.SortOrder == 0; });
  if (unnumbered) {
    std::stable_sort(profiles->begin(), profiles->end(),
                     [](const Profile& a, const Profile& b) { return isNewer(a.UpdatedAt, b.UpdatedAt); });
    int64_t position = 0;
    for (auto& p : *profiles) {
      p.SortOrder = ++position;
      (void)writeFile(p);  // the list is right even when a rewrite fails
    }
  }
  sortByPosition(*profiles);

  std::vector<ProfileSummary> summaries;
  summaries.reserve(profiles->size());
  for (const auto& p : *profiles) summaries.push_back(summaryOf(p));
  return summaries;
}

Result<Profile> ProfileStore::Get(const std::string& id) const {
  std::lock_guard lock(mu_);
  return getLocked(id);
}

Result<Profile> ProfileStore::getLocked(const std::string& id) const {
  if (!store::isPlainFileId(id)) return std::unexpected(kErrNotFound);
  auto profile = readFile(id);
  if (profile || profile.error().Is(kErrNotFound)) return profile;
  // The cause travels as text only: a load failure is never taken for a missing file.
  return std::unexpected(
      Error::WithCause(kErrLoadFailure.Message() + ": " + profile.error().Message(), kErrLoadFailure));
}

Result<Profile> ProfileStore::Save(Profile profile) const {
  std::lock_guard lock(mu_);
  auto held = lockAcrossProcesses();
  if (!held) return std::unexpected(held.error());
  return saveLocked(std::move(profile), readAll());
}

Result<Profile> ProfileStore::saveLocked(Profile profile, const Result<std::vector<Profile>>& others) const {
  if (profile.ID.empty()) {
    profile.ID = newUuid();
    auto position = nextPositionLocked(others);
    if (!position) return std::unexpected(position.error());
    profile.SortOrder = *position;
  } else if (!store::isPlainFileId(profile.ID)) {
    return std::unexpected(kErrNotFound);
  }

  // An unreadable folder skips the check; the write then tells what is wrong.
  if (others) {
    for (const auto& other : *others) {
      if (other.ProfileName == profile.ProfileName && other.ID != profile.ID) {
        return std::unexpected(Error::WithCause(
            kErrConflict.Message() + ": プロファイル名「" + profile.ProfileName + "」は既に使用されています",
            kErrConflict));
      }
    }
  }

  profile.UpdatedAt = Timestamp::Now();
  if (auto written = writeFile(profile); !written) return std::unexpected(written.error());
  return profile;
}

Result<int64_t> ProfileStore::nextPositionLocked(const Result<std::vector<Profile>>& others) const {
  if (!others) return 1;
  int64_t largest = 0;
  for (const auto& p : *others) largest = std::max(largest, p.SortOrder);
  if (largest < INT64_MAX) return largest + 1;
  // No number follows the last position: the profiles are numbered 1, 2, 3 ... in their order first.
  std::vector<Profile> ordered = *others;
  sortByPosition(ordered);
  int64_t position = 0;
  for (auto& p : ordered) {
    p.SortOrder = ++position;
    if (auto written = writeFile(p); !written) return std::unexpected(written.error());
  }
  return position + 1;
}

Result<Profile> ProfileStore::Duplicate(const std::string& id) const {
  std::lock_guard lock(mu_);
  auto held = lockAcrossProcesses();
  if (!held) return std::unexpected(held.error());
  auto source = getLocked(id);
  if (!source) return source;

  auto profiles = readAll();
  std::unordered_set<std::string> taken;
  if (profiles) {
    for (const auto& p : *profiles) taken.insert(p.ProfileName);
  }
  const std::string base = source->ProfileName + std::string(kCopySuffix);
  std::string name = base;
  for (int64_t counter = 2; taken.contains(name); ++counter) name = base + std::to_string(counter);

  Profile copy = std::move(*source);
  copy.ID.clear();
  copy.ProfileName = std::move(name);
  copy.SortOrder = 0;
  return saveLocked(std::move(copy), profiles);
}

Status ProfileStore::Reorder(const std::vector<std::string>& ids) const {
  std::lock_guard lock(mu_);
  auto held = lockAcrossProcesses();
  if (!held) return std::unexpected(held.error());
  int64_t position = 0;
  for (const auto& id : ids) {
    auto profile = getLocked(id);
    if (!profile) return std::unexpected(profile.error());
    profile->SortOrder = ++position;
    if (auto written = writeFile(*profile); !written) return written;
  }
  return {};
}

Status ProfileStore::Delete(const std::string& id) const {
  std::lock_guard lock(mu_);
  auto held = lockAcrossProcesses();
  if (!held) return std::unexpected(held.error());
  if (!store::isPlainFileId(id)) return std::unexpected(kErrNotFound);
  std::string path = store::jsonFilePath(dir_, id);
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return std::unexpected(kErrNotFound);
    return std::unexpected(Error::Wrap("ファイル削除に失敗", systemError("remove", path, errno)));
  }
  return {};
}

}  // namespace qm
