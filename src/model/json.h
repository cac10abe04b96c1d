#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/error.h"
#include "model/check_result.h"
#include "model/profile.h"

namespace qm {

// JSON values keep their keys in insertion order, so records write their
// fields in the order the file formats define.
using Json = nlohmann::ordered_json;

// The JSON form of every record: keys in field order, every field written
// (except "blocked_url" and "saved_files" when empty), lists never set as null.
Json toJson(const CrawlConfig& value);
Json toJson(const SitemapConfig& value);
Json toJson(const ExcludeConfig& value);
Json toJson(const CheckConfig& value);
Json toJson(const RequestConfig& value);
Json toJson(const OutputConfig& value);
Json toJson(const Profile& value);
Json toJson(const ProfileSummary& value);
Json toJson(const CheckResult& value);
Json toJson(const ErrorBreakdown& value);
Json toJson(const CheckSummary& value);
Json toJson(const RunHistory& value);

// Reads a record: unknown keys ignored, missing keys and null leave zero
// values, keys matched without regard to letter case; a value of the wrong
// type fails the whole record. Defined for every record above.
template <class Record>
[[nodiscard]] Result<Record> fromJson(const Json& json);

enum class JsonStyle {
  Indented,  // two spaces, a blank after each colon; profiles and the history
  Compact,   // result files and the bridge
};

// JSON text with "<", ">", "&", U+2028 and U+2029 escaped as \uXXXX inside
// strings and invalid UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string writeJson(const Json& json, JsonStyle style);

[[nodiscard]] Result<Json> parseJson(std::string_view text);

}  // namespace qm
