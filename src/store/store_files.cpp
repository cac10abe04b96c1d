/*
 * Helpers shared by the JSON stores: checking that an id is a plain file name, building a file
 * path, capped reading that turns a missing file into kErrNotFound, decoding text into one record
 * or a list, and atomic writing with kJsonFileMode. The parse templates are instantiated at the
 * end for Profile, CheckResult lists and RunHistory lists.
 */
#include "store/store_files.h"

#include <filesystem>

#include "base/file_io.h"
#include "base/path_text.h"
#include "store/store_errors.h"

namespace qm::store {
namespace {

// A null document decodes as an empty list. Any other non-array, or an element that is neither an
// object nor null, fails with a message naming its JSON type.
template <class Record>
Result<std::vector<Record>> decodeList(const Json& json) {
  std::vector<Record> records;
  if (json.is_null()) return records;
  if (!json.is_array()) {
    return std::unexpected(Error(std::string("json: cannot unmarshal ") + json.type_name() + " into a list"));
  }
  records.reserve(json.size());
  for (const auto& element : json) {
    // records.size() equals the current index, since each accepted element is pushed before the
    // next one, so errors name the failing element's position.
    auto where = [&] { return "list element " + std::to_string(records.size()); };
    if (!element.is_object() && !element.is_null()) {
      return std::unexpected(Error(std::string("json: cannot unmarshal ") + element.type_name() + " into " + where()));
    }
    auto record = fromJson<Record>(element);
    if (!record) return std::unexpected(Error::Wrap(where(), record.error()));
    records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace

bool isPlainFileId(std::string_view id) {
  // The three-character view includes NUL. Any "..", even inside a name such as "a..b", is refused
  // too.
  return id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         id.find("..") == std::string_view::npos;
}

std::string jsonFilePath(const std::string& dir, std::string_view id) {
  std::string path = dir;
  path += '/';
  path += id;
  path += ".json";
  return path;
}

Result<std::string> readStoredFile(const std::string& path, size_t maxBytes) {
  // A file already too large by its size is refused before a byte is read.
  std::error_code error;
  // A file_size error, such as a missing file, is ignored here and left to readWholeFile, whose
  // own cap also covers a file that grows after this check.
  if (uintmax_t size = std::filesystem::file_size(pathFromUtf8(path), error); !error && size > maxBytes) {
    return std::unexpected(fileTooLarge(path));
  }
  auto bytes = readWholeFile(path, maxBytes);
  if (bytes) return bytes;
  // A failed read where no file exists becomes kErrNotFound; other failures, such as a folder in
  // the file's place, come back unchanged.
  if (nothingAt(path)) return std::unexpected(kErrNotFound);
  return bytes;
}

template <class Record>
Result<Record> parseRecord(std::string_view text) {
  auto json = parseJson(text);
  if (!json) return std::unexpected(json.error());
  return fromJson<Record>(*json);
}

template <class Record>
Result<std::vector<Record>> parseList(std::string_view text) {
  auto json = parseJson(text);
  if (!json) return std::unexpected(json.error());
  return decodeList<Record>(*json);
}

template Result<Profile> parseRecord(std::string_view);
template Result<std::vector<CheckResult>> parseList(std::string_view);
template Result<std::vector<RunHistory>> parseList(std::string_view);

Status writeJsonFile(const std::string& path, std::string_view bytes) {
  // Every JSON store file is written with the same mode.
  return writeFileAtomically(path, bytes, kJsonFileMode);
}

}  // namespace qm::store
