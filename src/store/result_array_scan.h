#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/check_result.h"

namespace qm::store {

// One page of a result file, found without building the other results.
struct ResultArrayPage {
  int64_t total = 0;
  std::vector<CheckResult> results;
};

// Reads `text` as a JSON array of check-result objects (or nulls), counts its
// elements and decodes those from `offset` up to `offset + limit`, exactly as
// the record decoder would.
//
// It accepts only what the full decode (parseJson, then decoding every element
// as a CheckResult) accepts: well-formed JSON as the JSON library reads it,
// UTF-8 and escapes included; a top-level array; elements that are objects or
// null; in every object, each key that names a result field (any letter case)
// holding null or a value of that field's type (text, an integer within 64
// bits, true/false). It is stricter in a few rare spots the full decode
// would still accept, and gives nullopt for them as for every rejected text,
// so that the caller falls back to the full decode, which has the last word:
// a byte-order mark, a top-level null, escapes inside object keys, numbers
// that do not fit a 64-bit integer or a double, and a result field named
// twice in one object (by keys of any letter case).
[[nodiscard]] std::optional<ResultArrayPage> scanResultArray(std::string_view text, uint64_t offset, uint64_t limit);

}  // namespace qm::store
