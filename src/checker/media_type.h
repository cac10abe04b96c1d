#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

// A parsed Content-Type value: type and subtype in lower case, parameters with
// lower-case names and their values unquoted.
struct MediaType {
  std::string Type;
  std::string Subtype;
  std::vector<std::pair<std::string, std::string>> Parameters;

  // "type/subtype"
  [[nodiscard]] std::string Essence() const { return Type + "/" + Subtype; }
  bool operator==(const MediaType&) const = default;
};

// Parses `type "/" subtype *( OWS ";" OWS [ name "=" ( token / quoted-string ) ] )`
// with optional white space around the whole value. Anything else is no media type.
[[nodiscard]] std::optional<MediaType> parseMediaType(std::string_view value);

}  // namespace qm
