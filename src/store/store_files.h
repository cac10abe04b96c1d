#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/file_io.h"
#include "model/json.h"

// Pieces shared by the three stores.
namespace qm::store {

// True when `id` can only name a file inside its store's folder: no slash,
// no backslash, no "..", no NUL (which would cut the path short).
[[nodiscard]] bool isPlainFileId(std::string_view id);

// The folder joined with the id and ".json".
[[nodiscard]] std::string jsonFilePath(const std::string& dir, std::string_view id);

// Reads a whole file of at most `maxBytes` (a larger one fails with kErrFileTooLarge);
// a missing file gives the bare kErrNotFound, any other read error comes back unchanged.
[[nodiscard]] Result<std::string> readStoredFile(const std::string& path, size_t maxBytes);

// Temporary files older than this in a store's folder were left by a writer
// that was killed; each store removes them when it opens.
inline constexpr std::chrono::seconds kStaleTemporaryAge{60};

// JSON text to one record.
template <class Record>
[[nodiscard]] Result<Record> parseRecord(std::string_view text);

// JSON text to a list of records: null is the empty list, a null element a
// zero record; anything but an array, or an element that is neither an
// object nor null, fails.
template <class Record>
[[nodiscard]] Result<std::vector<Record>> parseList(std::string_view text);

// The access mode of every stored JSON file.
inline constexpr mode_t kJsonFileMode = 0644;

// Writes a JSON file whole with mode kJsonFileMode, replacing any earlier one through
// a temporary file so that a crash never leaves it truncated.
[[nodiscard]] Status writeJsonFile(const std::string& path, std::string_view bytes);

}  // namespace qm::store
