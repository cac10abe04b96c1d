#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/check_result.h"

namespace qm::store {

// One page of a result file, found without building the other results.
struct ResultArrayPage {
  int64_t Total = 0;
  std::vector<CheckResult> Results;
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
// bits, true/false). It gives nullopt for everything else and also for these
// rare texts the full decode may still accept, so that the caller falls back
// to the full decode, which has the last word: a byte-order mark, a top-level
// null, an escape inside an object key, a number that parses to no finite,
// non-underflowing double, an integer in a result field above 2^63 - 1, and a
// result field named twice in one object (by keys of any letter case).
[[nodiscard]] std::optional<ResultArrayPage> scanResultArray(std::string_view text, uint64_t offset, uint64_t limit);

}  // namespace qm::store
