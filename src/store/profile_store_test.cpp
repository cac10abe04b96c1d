/*
 * Tests ProfileStore through its public methods, each against a fresh temporary data folder. The
 * fixture opens a store in SetUp, and its helpers write profile files straight into the folder,
 * bypassing Save, to set up what another session or process would leave behind. Each test then
 * checks the returned values and also the bytes, names and modes of the files on disk. This
 * matters because the store keeps no cache and rereads the folder on every call. One test runs two
 * stores on the same folder, so only the shared lock file can order their saves.
 */
#include "store/profile_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "base/file_io.h"
#include "model/json.h"
#include "store/store_errors.h"
#include "testing/file_mode.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Callers pass only well-formed RFC 3339 text, because the parse result is dereferenced without a
// check.
Timestamp at(const char* text) { return *Timestamp::ParseRfc3339(text); }

// A read failure is recorded as a non-fatal expectation and returns an empty string, so the
// comparison that follows fails visibly and the test goes on.
std::string readText(const fs::path& path) {
  auto bytes = readWholeFile(path.string());
  EXPECT_TRUE(bytes) << path;
  return bytes ? *bytes : std::string();
}

// The ASSERT ends only this helper on failure, not the calling test. The mode 0644 matches the
// mode that saved profile files are checked for.
void putFile(const fs::path& path, std::string_view bytes) {
  ASSERT_TRUE(writeFileAtomically(path.string(), bytes, 0644));
}

// The names in a folder, sorted.
std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  // Not recursive: a subfolder shows up as a single name, and its contents are not listed.
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Each test gets its own TempDir, so the profiles folder starts empty apart from what SetUp
// creates.
class ProfileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is given the data folder, not the profiles folder; profilesDir() follows the
    // "<dataDir>/profiles" layout the store creates.
    auto made = newProfileStore(temp_.Path().string());
    ASSERT_TRUE(made) << made.error().Message();
    store_ = std::move(*made);
  }

  fs::path profilesDir() const { return temp_.Path() / "profiles"; }
  // Follows the store's "<id>.json" naming, so tests can read or plant files exactly where the
  // store looks.
  fs::path fileOf(const std::string& id) const { return profilesDir() / (id + ".json"); }

  // A profile file as another session left it, bypassing Save.
  void putProfile(const std::string& id, const std::string& name, int64_t sortOrder, const char* updatedAt) {
    Profile p;
    p.ID = id;
    p.ProfileName = name;
    p.SortOrder = sortOrder;
    p.UpdatedAt = at(updatedAt);
    // The file is written without Save, so the given SortOrder and UpdatedAt stay exactly as
    // passed; the renumbering tests depend on that.
    putFile(fileOf(id), writeJson(toJson(p), JsonStyle::Indented));
  }

  // The ID is left empty, so Save assigns a UUID and the next position. On failure this returns an
  // empty Profile, so callers see mismatches instead of crashing.
  Profile saveNew(const std::string& name) {
    Profile p;
    p.ProfileName = name;
    auto saved = store_->Save(p);
    EXPECT_TRUE(saved) << saved.error().Message();
    return saved ? *saved : Profile{};
  }

  // The names come back in List's order, which is the user's order; the result is empty when List
  // fails.
  std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    auto list = store_->List();
    EXPECT_TRUE(list) << list.error().Message();
    if (list) {
      for (const auto& row : *list) names.push_back(row.ProfileName);
    }
    return names;
  }

  // temp_ is declared before store_, so store_ is destroyed first.
  TempDir temp_;
  std::unique_ptr<ProfileStore> store_;
};

TEST(NewProfileStoreTest, CreatesTheFolderWithItsParents) {
  TempDir temp;
  auto dataDir = temp.Path() / "a" / "b";
  auto store = newProfileStore(dataDir.string());
  ASSERT_TRUE(store) << store.error().Message();
  EXPECT_TRUE(std::filesystem::is_directory(dataDir / "profiles"));
  // The created profiles folder must have mode 0755.
  EXPECT_TRUE(hasFileMode((dataDir / "profiles").string(), 0755));
}

TEST(NewProfileStoreTest, AFileWhereTheFolderBelongsFails) {
  TempDir temp;
  // A plain file at the data-folder path makes creating "data/profiles" fail. The rfind(prefix, 0)
  // == 0 checks below test that the message starts with the prefix.
  putFile(temp.Path() / "data", "not a folder");
  auto store = newProfileStore((temp.Path() / "data").string());
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().Message().rfind("profiles ディレクトリの作成に失敗: ", 0), 0u) << store.error().Message();
}

TEST_F(ProfileStoreTest, SavedFileHasTheExactFormatAndReadsBack) {
  Profile p;
  p.ID = "5f0c6d2e-8b1a-4e3c-9a7d-2b4c6e8f0a1b";
  // The name and URL hold characters that markup would escape, so the golden comparison pins down
  // exactly how the JSON writer emits them.
  p.ProfileName = "Shop <staging> & blog";
  p.Mode = kModeSitemap;
  // AllowHosts is set to an explicitly empty list, while Exclude.Paths is left unset; the
  // read-back checks below show the unset list stays unset.
  p.Crawl.AllowHosts = TextList(std::vector<std::string>{});
  p.Sitemap = {"https://shop.example/sitemap.xml?a=1&b=2", 300};
  p.Exclude.RemoveQueryKeys = {"utm_source"};
  p.Check.NonHTMLResources = true;
  p.Request = {1.5, 0, 0, -1};
  p.Output.Markdown = true;
  p.UpdatedAt = at("2020-01-01T00:00:00Z");  // replaced by the save
  p.SortOrder = 4;

  auto saved = store_->Save(p);
  ASSERT_TRUE(saved) << saved.error().Message();
  EXPECT_NE(saved->UpdatedAt, p.UpdatedAt);

  std::string golden = readText(QM_SOURCE_DIR "/src/store/testdata/profile.json");
  // "UPDATED_AT" is ten characters long. It is replaced with the time stamped by Save, because the
  // time passed in is overwritten.
  golden.replace(golden.find("UPDATED_AT"), 10, saved->UpdatedAt.ToRfc3339());
  EXPECT_EQ(readText(fileOf(p.ID)), golden);
  EXPECT_TRUE(hasFileMode(fileOf(p.ID).string(), 0644));

  auto loaded = store_->Get(p.ID);
  ASSERT_TRUE(loaded) << loaded.error().Message();
  EXPECT_EQ(*loaded, *saved);
  EXPECT_TRUE(loaded->Exclude.Paths.empty());
  EXPECT_FALSE(loaded->Exclude.Paths.IsSet());
}

TEST_F(ProfileStoreTest, NewProfilesGetAUuidAndTheNextPosition) {
  EXPECT_TRUE(listedNames().empty());

  Profile first = saveNew("one");
  // Matches a version-4 UUID: a "4" opens the third group, and 8, 9, a or b opens the fourth.
  EXPECT_TRUE(
      std::regex_match(first.ID, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << first.ID;
  // The first profile in an empty folder gets position 1.
  EXPECT_EQ(first.SortOrder, 1);
  EXPECT_TRUE(fs::exists(fileOf(first.ID)));

  // Zero and negative positions never raise the next one; a corrupt file is skipped.
  putProfile("neg", "neg", -5, "2025-01-01T00:00:00Z");
  putFile(profilesDir() / "corrupt.json", "{\"sort_order\": 99");
  putProfile("seven", "seven", 7, "2025-01-01T00:00:00Z");
  // The positions on disk are 1, -5 and 7; the corrupt file's 99 never counts. The largest is 7,
  // so the new profile gets 7 + 1 = 8.
  EXPECT_EQ(saveNew("two").SortOrder, 8);
}

// Positions use the whole signed range when read; the next one after the largest must
// not overflow and put a new profile first. The others keep their order.
TEST_F(ProfileStoreTest, ANewProfileAfterTheLargestPositionStillComesLast) {
  putProfile("far", "Far", INT64_MAX, "2025-03-01T10:00:00Z");
  putProfile("near", "Near", -4, "2025-03-01T10:00:00Z");
  // INT64_MAX + 1 would overflow, so positions are renumbered in order: Near (-4) becomes 1, Far
  // (INT64_MAX) becomes 2, and New takes 3.
  EXPECT_EQ(saveNew("New").SortOrder, 3);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"Near", "Far", "New"}));
  // Far's file is rewritten with its new position.
  EXPECT_EQ(store_->Get("far")->SortOrder, 2);
}

TEST_F(ProfileStoreTest, ProfileArrivingWithAnIdKeepsItAndItsPosition) {
  Profile p;
  p.ID = "chosen-id";
  p.ProfileName = "kept";
  // A profile that arrives with an id keeps even position 0, which List treats as "no position
  // yet".
  p.SortOrder = 0;
  auto saved = store_->Save(p);
  ASSERT_TRUE(saved) << saved.error().Message();
  EXPECT_EQ(saved->ID, "chosen-id");
  EXPECT_EQ(saved->SortOrder, 0);
  EXPECT_TRUE(fs::exists(fileOf("chosen-id")));
}

TEST_F(ProfileStoreTest, CorruptFileIsSkippedByListAndALoadFailureForGet) {
  putProfile("good", "Good", 1, "2025-03-01T10:00:00+09:00");
  putFile(profilesDir() / "bad.json", "{\"profile_name\": ");
  // A wrongly typed field makes the whole file a parse failure; the value is not coerced.
  putFile(profilesDir() / "typed.json", R"({"profile_name": "Typed", "sort_order": "1"})");
  putFile(profilesDir() / "null.json", "null");  // no id: it would be written back as ".json"
  // "{}" holds no id either, so it cannot match its file name.
  putFile(profilesDir() / "empty.json", "{}");
  // The JSON wrapper adds bytes beyond kMaxFileBytes 'x' characters, so the file is refused by
  // size before any parsing.
  putFile(profilesDir() / "huge.json",
          R"({"id": "huge", "profile_name": ")" + std::string(ProfileStore::kMaxFileBytes, 'x') + "\"}");

  EXPECT_EQ(listedNames(), std::vector<std::string>{"Good"});
  EXPECT_FALSE(fs::exists(profilesDir() / ".json"));

  for (const char* id : {"bad", "typed", "null", "empty", "huge"}) {
    auto loaded = store_->Get(id);
    ASSERT_FALSE(loaded) << id;
    EXPECT_TRUE(loaded.error().Is(kErrLoadFailure)) << id;
    EXPECT_FALSE(loaded.error().Is(kErrNotFound)) << id;
    // A size refusal reports the full path, while a parse failure reports only the file name.
    std::string prefix = id == std::string("huge")
                             ? "load-failure: read " + temp_.Path().string() + "/profiles/huge.json: file too large"
                             : std::string("load-failure: JSON パースに失敗 (") + id + ".json): ";
    EXPECT_EQ(loaded.error().Message().rfind(prefix, 0), 0u) << loaded.error().Message();
    EXPECT_GE(loaded.error().Message().size(), prefix.size());
  }

  auto missing = store_->Get("absent");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(kErrNotFound));
  // A missing file yields exactly "NOT_FOUND", a different error from a load failure.
  EXPECT_EQ(missing.error().Message(), "NOT_FOUND");
}

TEST_F(ProfileStoreTest, ListRenumbersEveryProfileByLastSaveWhenOneHasNoPosition) {
  putProfile("a", "A", 3, "2025-03-01T10:00:00Z");
  putProfile("b", "B", 0, "2025-03-03T10:00:00+09:00");  // 01:00 UTC: the newest
  putProfile("c", "C", 7, "2025-03-02T10:00:00.5Z");

  auto list = store_->List();
  ASSERT_TRUE(list) << list.error().Message();
  ASSERT_EQ(list->size(), 3u);
  std::vector<std::pair<std::string, int64_t>> rows;
  for (const auto& row : *list) rows.emplace_back(row.ID, row.SortOrder);
  // B has position 0, so all three are renumbered, newest save first: b (03-03 01:00 UTC) is 1, c
  // (03-02 10:00:00.5) is 2, a (03-01 10:00) is 3.
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, int64_t>>{{"b", 1}, {"c", 2}, {"a", 3}}));
  EXPECT_EQ((*list)[0].UpdatedAt, at("2025-03-03T10:00:00+09:00"));

  // The new numbers are in the files; the save times are not touched.
  for (const auto& [id, order] : rows) {
    auto stored = store_->Get(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->SortOrder, order) << id;
  }
  // The rewrite keeps c's fractional-second save time.
  EXPECT_EQ(store_->Get("c")->UpdatedAt, at("2025-03-02T10:00:00.5Z"));
}

TEST_F(ProfileStoreTest, ListKeepsPositionsWhenAllAreSetAndRewritesNothing) {
  putProfile("a", "A", 2, "2025-03-01T10:00:00Z");
  putProfile("b", "B", 1, "2025-03-02T10:00:00Z");
  putProfile("c", "C", 5, "2025-03-03T10:00:00Z");
  std::string before = readText(fileOf("a"));

  // Positions 1, 2 and 5 give the order B, A, C, and no file is rewritten.
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(readText(fileOf("a")), before);
}

TEST_F(ProfileStoreTest, NameInUseByAnotherProfileIsAConflict) {
  Profile site = saveNew("Site");
  // Counts the files, so the check below proves a refused save leaves no new file behind.
  auto filesBefore = std::distance(fs::directory_iterator(profilesDir()), fs::directory_iterator());

  Profile other;
  other.ProfileName = "Site";
  auto refused = store_->Save(other);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().Is(kErrConflict));
  EXPECT_EQ(refused.error().Message(), "CONFLICT: プロファイル名「Site」は既に使用されています");
  EXPECT_EQ(std::distance(fs::directory_iterator(profilesDir()), fs::directory_iterator()), filesBefore);

  // Renaming an existing profile onto the name is refused too.
  Profile renamed = saveNew("Other");
  renamed.ProfileName = "Site";
  EXPECT_TRUE(store_->Save(renamed).error().Is(kErrConflict));
  // The refused rename left the stored file with its old name.
  EXPECT_EQ(store_->Get(renamed.ID)->ProfileName, "Other");

  // The same profile under its own name, and names differing in case or blanks, are fine.
  auto again = store_->Save(site);
  ASSERT_TRUE(again) << again.error().Message();
  // The resave passes the name check because the id matches. UpdatedAt must be strictly later,
  // compared by seconds and then nanoseconds.
  EXPECT_TRUE(
      site.UpdatedAt.UnixSeconds < again->UpdatedAt.UnixSeconds ||
      (site.UpdatedAt.UnixSeconds == again->UpdatedAt.UnixSeconds && site.UpdatedAt.Nanos < again->UpdatedAt.Nanos));
  // Names are compared exactly: a difference in letter case or surrounding blanks makes a
  // different name.
  for (const char* name : {"site", "Site ", " Site"}) {
    Profile p;
    p.ProfileName = name;
    EXPECT_TRUE(store_->Save(p)) << name;
  }
}

TEST_F(ProfileStoreTest, DuplicatesTakeTheFirstFreeCopyName) {
  Profile site = saveNew("Site");
  site.Memo = "memo";
  site.Crawl.StartURLs = {"https://site.example/"};
  // Saving again stores Memo and StartURLs, so the copies below show that Duplicate copies the
  // stored content.
  ASSERT_TRUE(store_->Save(site));

  std::vector<std::string> ids{site.ID};
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    auto copy = store_->Duplicate(site.ID);
    ASSERT_TRUE(copy) << copy.error().Message();
    EXPECT_EQ(copy->Memo, "memo");
    EXPECT_EQ(copy->Crawl.StartURLs, site.Crawl.StartURLs);
    // Site holds position 1, so the copies get 2, 3 and 4.
    EXPECT_EQ(copy->SortOrder, 2 + i);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), copy->ID), 0);
    ids.push_back(copy->ID);
    names.push_back(copy->ProfileName);
  }
  // The first copy takes the suffix without a number; later copies number from 2.
  EXPECT_EQ(names, (std::vector<std::string>{"Site_コピー", "Site_コピー2", "Site_コピー3"}));

  auto copyOfCopy = store_->Duplicate(ids[1]);
  ASSERT_TRUE(copyOfCopy);
  // Copying "Site_コピー" appends the suffix once more instead of counting up.
  EXPECT_EQ(copyOfCopy->ProfileName, "Site_コピー_コピー");

  // A freed name is taken again before higher numbers.
  ASSERT_TRUE(store_->Delete(ids[1]));
  // Deleting ids[1] frees the unnumbered "Site_コピー"; "Site_コピー_コピー" still exists and does not
  // block it.
  EXPECT_EQ(store_->Duplicate(site.ID)->ProfileName, "Site_コピー");

  EXPECT_TRUE(store_->Duplicate("absent").error().Is(kErrNotFound));
}

TEST_F(ProfileStoreTest, ReorderStopsAtTheFirstMissingProfileWithoutRollback) {
  putProfile("a", "A", 5, "2025-03-01T10:00:00Z");
  putProfile("b", "B", 6, "2025-03-01T11:00:00Z");
  std::string bBefore = readText(fileOf("b"));

  // "a" is written with position 1, the missing "x" stops the run, and "b" keeps position 6 with
  // its bytes unchanged.
  auto status = store_->Reorder({"a", "x", "b"});
  ASSERT_FALSE(status);
  EXPECT_TRUE(status.error().Is(kErrNotFound));
  EXPECT_EQ(store_->Get("a")->SortOrder, 1);
  // Reorder writes the position but leaves the save time alone.
  EXPECT_EQ(store_->Get("a")->UpdatedAt, at("2025-03-01T10:00:00Z"));
  EXPECT_EQ(readText(fileOf("b")), bBefore);

  EXPECT_TRUE(store_->Reorder({}));
  // A repeated id is written once for each listing, so the last one wins: b gets 1, then a gets 2,
  // then b gets 3.
  ASSERT_TRUE(store_->Reorder({"b", "a", "b"}));
  EXPECT_EQ(store_->Get("a")->SortOrder, 2);
  EXPECT_EQ(store_->Get("b")->SortOrder, 3);
}

TEST_F(ProfileStoreTest, DeleteRemovesOnlyTheFile) {
  Profile p = saveNew("gone");
  ASSERT_TRUE(store_->Delete(p.ID));
  EXPECT_FALSE(fs::exists(fileOf(p.ID)));
  auto again = store_->Delete(p.ID);
  ASSERT_FALSE(again);
  // A second delete of the same id reports NOT_FOUND.
  EXPECT_EQ(again.error().Message(), "NOT_FOUND");
}

TEST_F(ProfileStoreTest, OnlyPlainJsonFilesAreProfiles) {
  putProfile("real", "Real", 1, "2025-03-01T10:00:00Z");
  // A folder named ".json", an upper-case extension, a double extension and a name with no
  // extension are all ignored.
  fs::create_directory(profilesDir() / "folder.json");
  putFile(profilesDir() / "upper.JSON", R"({"profile_name":"Upper","sort_order":2})");
  putFile(profilesDir() / "backup.json.bak", R"({"profile_name":"Backup","sort_order":3})");
  putFile(profilesDir() / "noext", R"({"profile_name":"NoExt","sort_order":4})");

  EXPECT_EQ(listedNames(), std::vector<std::string>{"Real"});
  // Names in ignored files are free.
  EXPECT_TRUE(store_->Save([] {
    Profile p;
    p.ProfileName = "Upper";
    return p;
  }()));
}

TEST_F(ProfileStoreTest, IdsThatCouldLeaveTheFolderNameNoProfile) {
  // A profile file one level up, which a "../" id would reach.
  const std::string outsideBytes = R"({"id":"outside","profile_name":"Outside","sort_order":1})";
  putFile(temp_.Path() / "outside.json", outsideBytes);
  fs::create_directory(profilesDir() / "sub");
  putFile(profilesDir() / "sub" / "inner.json", outsideBytes);

  for (const std::string& id :
       std::vector<std::string>{"../outside", "sub/inner", "sub\\inner", "..", "a..b", std::string("outside\0x", 9)}) {
    EXPECT_TRUE(store_->Get(id).error().Is(kErrNotFound)) << id;
    EXPECT_TRUE(store_->Duplicate(id).error().Is(kErrNotFound)) << id;
    EXPECT_TRUE(store_->Reorder({id}).error().Is(kErrNotFound)) << id;
    EXPECT_TRUE(store_->Delete(id).error().Is(kErrNotFound)) << id;
    Profile p;
    p.ID = id;
    p.ProfileName = "Escape";
    EXPECT_TRUE(store_->Save(p).error().Is(kErrNotFound)) << id;
  }
  EXPECT_EQ(readText(temp_.Path() / "outside.json"), outsideBytes);
  EXPECT_EQ(readText(profilesDir() / "sub" / "inner.json"), outsideBytes);
  // Only "sub" remains in the profiles folder; nothing was created there.
  EXPECT_EQ(std::distance(fs::directory_iterator(profilesDir()), fs::directory_iterator()), 1);
  // Besides the planted file, the data folder holds only the profiles folder and the lock file
  // that writing operations create beside it.
  EXPECT_EQ(namesIn(temp_.Path()), (std::set<std::string>{"outside.json", "profiles", "profiles.lock"}));
}

// A file whose own "id" could leave the folder is no profile: neither the
// renumbering nor a reorder writes it anywhere.
TEST_F(ProfileStoreTest, UnsafeIdInsideAFileIsNeverWrittenOutsideTheFolder) {
  // The file's own id differs from its name "planted", so it is no profile.
  const std::string planted = R"({"id":"../escaped","profile_name":"Planted","sort_order":0})";
  putFile(profilesDir() / "planted.json", planted);
  putProfile("plain", "Plain", 0, "2025-03-01T10:00:00Z");

  // Plain is renumbered to 1, and the planted file is skipped rather than rewritten.
  EXPECT_EQ(listedNames(), std::vector<std::string>{"Plain"});  // renumbered
  auto reordered = store_->Reorder({"planted"});
  ASSERT_FALSE(reordered);
  // Reorder meets the planted file as a load failure, not as NOT_FOUND.
  EXPECT_TRUE(reordered.error().Is(kErrLoadFailure)) << reordered.error().Message();
  EXPECT_EQ(readText(profilesDir() / "planted.json"), planted);

  EXPECT_FALSE(fs::exists(temp_.Path() / "escaped.json"));
  EXPECT_EQ(namesIn(temp_.Path()), (std::set<std::string>{"profiles", "profiles.lock"}));
  EXPECT_EQ(store_->Get("plain")->SortOrder, 1);
}

// A save refuses a profile whose file could not be read back: 30,000 start URLs
// (1.5 MB, a pasted list) must not be taken and then vanish from the list.
TEST_F(ProfileStoreTest, AProfileTooLargeToReadBackIsRefused) {
  Profile p;
  p.ProfileName = "Many start URLs";
  std::vector<std::string> urls;
  // 30,000 URLs of about 40 characters each, plus JSON punctuation, push the file well past
  // kMaxFileBytes.
  for (int i = 0; i < 30'000; ++i) urls.push_back("https://shop.example/products/item-" + std::to_string(i));
  p.Crawl.StartURLs = TextList(std::move(urls));

  auto refused = store_->Save(p);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().Message().find("大きすぎる"), std::string::npos) << refused.error().Message();
  // The folder stays empty, so the refused save left neither a profile file nor a temporary file.
  EXPECT_TRUE(fs::is_empty(profilesDir()));

  // An existing profile grown past the cap keeps its stored version.
  p.Crawl.StartURLs = TextList(std::vector<std::string>{"https://shop.example/"});
  auto saved = store_->Save(p);
  ASSERT_TRUE(saved) << saved.error().Message();
  p.ID = saved->ID;
  // A memo of kMaxFileBytes characters alone puts the file over the cap.
  p.Memo = std::string(ProfileStore::kMaxFileBytes, 'm');
  EXPECT_FALSE(store_->Save(p));
  auto loaded = store_->Get(saved->ID);
  ASSERT_TRUE(loaded) << loaded.error().Message();
  // The stored version, written before the memo grew, is still what Get returns.
  EXPECT_EQ(loaded->Memo, "");
}

// A copy of a profile file under another name (a backup made in a file manager) holds
// the same id. Renumbering must not write the copy's older content over the profile.
TEST_F(ProfileStoreTest, RenumberingNeverWritesACopiedFileOverTheProfileItCopies) {
  putProfile("shop", "Shop", 1, "2025-03-02T10:00:00Z");
  Profile backup;
  backup.ID = "shop";
  backup.ProfileName = "Shop (last month)";
  backup.SortOrder = 1;
  backup.UpdatedAt = at("2025-02-01T10:00:00Z");
  // The copy holds the id "shop" under a different file name, so it is no profile and is never
  // rewritten.
  putFile(profilesDir() / "shop (copy).json", writeJson(toJson(backup), JsonStyle::Indented));
  putProfile("legacy", "Legacy", 0, "2025-01-01T10:00:00Z");  // no position yet: the list renumbers

  const std::string copied = readText(profilesDir() / "shop (copy).json");

  // Legacy has position 0, so the list renumbers: Shop (saved 03-02) becomes 1 and Legacy (saved
  // 01-01) becomes 2; the copy is left out.
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"Shop", "Legacy"}));
  auto shop = store_->Get("shop");
  ASSERT_TRUE(shop) << shop.error().Message();
  EXPECT_EQ(shop->ProfileName, "Shop");
  EXPECT_EQ(readText(profilesDir() / "shop (copy).json"), copied);  // left alone
}

// A profile file renamed outside the application ("shop.json" to "shop-old.json") still
// holds its old id. What the list shows, the window must be able to open and delete.
TEST_F(ProfileStoreTest, EveryListedProfileCanBeOpenedAndDeleted) {
  putProfile("shop", "Shop", 1, "2025-03-02T10:00:00Z");
  putProfile("blog", "Blog", 2, "2025-03-02T10:00:00Z");
  // After the rename, the file's id "shop" no longer matches its name, so it drops out of the
  // list.
  fs::rename(fileOf("shop"), profilesDir() / "shop-old.json");

  auto list = store_->List();
  ASSERT_TRUE(list) << list.error().Message();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().ID, "blog");
  for (const auto& row : *list) {
    auto opened = store_->Get(row.ID);
    EXPECT_TRUE(opened) << row.ID << ": " << opened.error().Message();
    auto deleted = store_->Delete(row.ID);
    EXPECT_TRUE(deleted) << row.ID << ": " << deleted.error().Message();
  }
  auto renamed = store_->Get("shop-old");
  ASSERT_FALSE(renamed);
  // The renamed file reads as a load failure, and it stays on disk.
  EXPECT_TRUE(renamed.error().Is(kErrLoadFailure)) << renamed.error().Message();
  EXPECT_TRUE(fs::exists(profilesDir() / "shop-old.json"));
}

// Commands run on several workers: a name and a position are decided under one lock. Half
// the workers save through a second store on the same folder, as another process would.
TEST_F(ProfileStoreTest, SimultaneousSavesOfOneNameLetOneWinAndPositionsStayDistinct) {
  // The second store has its own mutex, so only the shared lock file orders its saves against
  // store_.
  auto other = newProfileStore(temp_.Path().string());
  ASSERT_TRUE(other);
  std::atomic<int> saved = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Even-numbered threads save through store_, odd-numbered ones through the second store.
      const ProfileStore& store = t % 2 == 0 ? *store_ : **other;
      Profile same;
      same.ProfileName = "Same";
      if (store.Save(same)) ++saved;
      Profile own;
      own.ProfileName = "Own " + std::to_string(t);
      EXPECT_TRUE(store.Save(own));
    });
  }
  for (auto& thread : threads) thread.join();
  // Of the eight saves named "Same", exactly one succeeds.
  EXPECT_EQ(saved, 1);
  auto list = store_->List();
  ASSERT_TRUE(list);
  // One "Same" plus eight "Own" profiles makes nine, and each must hold its own position.
  ASSERT_EQ(list->size(), 9u);
  std::set<int64_t> positions;
  for (const auto& p : *list) positions.insert(p.SortOrder);
  EXPECT_EQ(positions.size(), 9u);
}

TEST_F(ProfileStoreTest, StaleTemporariesOfAKilledSaveAreRemovedAtOpening) {
  putFile(profilesDir() / "a.json.tmp-Xy12ab", "{");
  // Backdated by an hour, as a temporary left by a killed save would be; opening a store must
  // remove it.
  fs::last_write_time(profilesDir() / "a.json.tmp-Xy12ab", fs::file_time_type::clock::now() - std::chrono::hours(1));
  ASSERT_TRUE(newProfileStore(temp_.Path().string()));
  EXPECT_FALSE(fs::exists(profilesDir() / "a.json.tmp-Xy12ab"));
}

TEST_F(ProfileStoreTest, FolderGoneAfterOpening) {
  // The folder is removed after opening, and the store does not recreate it.
  fs::remove_all(profilesDir());

  auto list = store_->List();
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().Message().rfind("profiles ディレクトリの読み取りに失敗: ", 0), 0u) << list.error().Message();

  Profile p;
  p.ProfileName = "x";
  auto saved = store_->Save(p);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().Message().rfind("ファイル書き込みに失敗: ", 0), 0u) << saved.error().Message();
  // A failed write is reported as a write error, not as NOT_FOUND.
  EXPECT_FALSE(saved.error().Is(kErrNotFound));
}

}  // namespace
}  // namespace qm
