/*
 * Converts the model records to and from JSON through one compile-time field table per record, and
 * parses and prints JSON text. Writing walks a record's table in order, turns each member into a
 * Json value and skips flagged empty ones. Reading walks an object's keys and matches each to a
 * table row, first exactly and then ignoring ASCII case. It decodes the value into that member and
 * carries a dotted path for error text. toJson and the explicitly instantiated fromJson are the
 * public entry points over these templates. parseJson builds values through a SAX handler that
 * indexes wide objects, and writeJson escapes HTML-sensitive characters in its output.
 */
#include "model/json.h"

#include <cmath>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/text.h"

namespace qm {
namespace {

// One row of a field table: the JSON key, a pointer to the member it maps to, and whether an empty
// value is left out when writing.
template <class Record, class MemberType>
struct Field {
  const char* Key;
  MemberType Record::* Member;
  bool OmitEmpty = false;
};

// Deduces Record and MemberType from the member pointer, so each table can be a constexpr tuple of
// rows with different member types.
template <class Record, class MemberType>
constexpr Field<Record, MemberType> field(const char* key, MemberType Record::* member, bool omitEmpty = false) {
  return {key, member, omitEmpty};
}

// The field table of each record, in the order of its JSON form.
template <class Record>
struct Fields;

template <>
struct Fields<CrawlConfig> {
  static constexpr auto kList =
      std::tuple{field("start_urls", &CrawlConfig::StartURLs), field("allow_hosts", &CrawlConfig::AllowHosts),
                 field("max_depth", &CrawlConfig::MaxDepth), field("max_pages", &CrawlConfig::MaxPages)};
};

template <>
struct Fields<SitemapConfig> {
  static constexpr auto kList =
      std::tuple{field("sitemap_url", &SitemapConfig::SitemapURL), field("max_pages", &SitemapConfig::MaxPages)};
};

template <>
struct Fields<ExcludeConfig> {
  static constexpr auto kList =
      std::tuple{field("paths", &ExcludeConfig::Paths), field("extensions", &ExcludeConfig::Extensions),
                 field("remove_query_keys", &ExcludeConfig::RemoveQueryKeys),
                 field("keep_query_keys", &ExcludeConfig::KeepQueryKeys)};
};

template <>
struct Fields<CheckConfig> {
  static constexpr auto kList = std::tuple{
      field("external_links", &CheckConfig::ExternalLinks), field("non_html_resources", &CheckConfig::NonHTMLResources),
      field("respect_robots", &CheckConfig::RespectRobots), field("stop_on_blocked", &CheckConfig::StopOnBlocked),
      field("max_links_per_page", &CheckConfig::MaxLinksPerPage)};
};

template <>
struct Fields<RequestConfig> {
  static constexpr auto kList = std::tuple{
      field("interval_seconds", &RequestConfig::IntervalSeconds), field("concurrency", &RequestConfig::Concurrency),
      field("timeout_seconds", &RequestConfig::TimeoutSeconds), field("retries", &RequestConfig::Retries)};
};

template <>
struct Fields<OutputConfig> {
  static constexpr auto kList = std::tuple{field("csv", &OutputConfig::CSV), field("markdown", &OutputConfig::Markdown),
                                           field("output_dir", &OutputConfig::OutputDir),
                                           field("aggregate_problems", &OutputConfig::AggregateProblems),
                                           field("include_details", &OutputConfig::IncludeDetails)};
};

template <>
struct Fields<Profile> {
  // Nested config records are written and read through their own tables, giving objects such as
  // {"crawl": {"max_depth": ...}}.
  static constexpr auto kList = std::tuple{field("id", &Profile::ID),
                                           field("profile_name", &Profile::ProfileName),
                                           field("memo", &Profile::Memo),
                                           field("mode", &Profile::Mode),
                                           field("crawl", &Profile::Crawl),
                                           field("sitemap", &Profile::Sitemap),
                                           field("exclude", &Profile::Exclude),
                                           field("check", &Profile::Check),
                                           field("request", &Profile::Request),
                                           field("output", &Profile::Output),
                                           field("updated_at", &Profile::UpdatedAt),
                                           field("sort_order", &Profile::SortOrder)};
};

template <>
struct Fields<ProfileSummary> {
  static constexpr auto kList = std::tuple{field("id", &ProfileSummary::ID),
                                           field("profile_name", &ProfileSummary::ProfileName),
                                           field("memo", &ProfileSummary::Memo),
                                           field("mode", &ProfileSummary::Mode),
                                           field("updated_at", &ProfileSummary::UpdatedAt),
                                           field("sort_order", &ProfileSummary::SortOrder)};
};

template <>
struct Fields<CheckResult> {
  static constexpr auto kList = std::tuple{field("source_url", &CheckResult::SourceURL),
                                           field("target_url", &CheckResult::TargetURL),
                                           field("final_url", &CheckResult::FinalURL),
                                           field("url_type", &CheckResult::URLType),
                                           field("status_code", &CheckResult::StatusCode),
                                           field("result", &CheckResult::Result),
                                           field("result_detail", &CheckResult::ResultDetail),
                                           field("depth", &CheckResult::Depth),
                                           field("is_crawl_target", &CheckResult::IsCrawlTarget),
                                           field("anchor_text", &CheckResult::AnchorText)};
};

template <>
struct Fields<ErrorBreakdown> {
  static constexpr auto kList =
      std::tuple{field("not_found", &ErrorBreakdown::NotFound), field("server_error", &ErrorBreakdown::ServerError),
                 field("timeout", &ErrorBreakdown::Timeout), field("blocked", &ErrorBreakdown::Blocked)};
};

template <>
struct Fields<CheckSummary> {
  // Only blocked_url and run_kind carry the omit flag, so the other strings are written even when
  // empty, e.g. "execution_status": "" while a run works.
  static constexpr auto kList = std::tuple{field("run_id", &CheckSummary::RunID),
                                           field("profile_name", &CheckSummary::ProfileName),
                                           field("mode", &CheckSummary::Mode),
                                           field("start_url", &CheckSummary::StartURL),
                                           field("started_at", &CheckSummary::StartedAt),
                                           field("finished_at", &CheckSummary::FinishedAt),
                                           field("execution_status", &CheckSummary::ExecutionStatus),
                                           field("stop_reason", &CheckSummary::StopReason),
                                           field("total_checked", &CheckSummary::TotalChecked),
                                           field("pages_checked", &CheckSummary::PagesChecked),
                                           field("resources_checked", &CheckSummary::ResourcesChecked),
                                           field("problem_urls_unique", &CheckSummary::ProblemURLsUnique),
                                           field("links_found", &CheckSummary::LinksFound),
                                           field("links_found_unique", &CheckSummary::LinksFoundUnique),
                                           field("errors_internal", &CheckSummary::ErrorsInternal),
                                           field("errors_external", &CheckSummary::ErrorsExternal),
                                           field("blocked_url", &CheckSummary::BlockedURL, true),
                                           field("run_kind", &CheckSummary::RunKind, true)};
};

template <>
struct Fields<RunHistory> {
  // The three flagged fields are skipped on write when empty. For saved_files this depends on
  // TextList having empty(); otherwise encode writes it regardless.
  static constexpr auto kList = std::tuple{field("run_id", &RunHistory::RunID),
                                           field("profile_name", &RunHistory::ProfileName),
                                           field("started_at", &RunHistory::StartedAt),
                                           field("execution_status", &RunHistory::ExecutionStatus),
                                           field("problem_urls_unique", &RunHistory::ProblemURLsUnique),
                                           field("pages_checked", &RunHistory::PagesChecked),
                                           field("saved_files", &RunHistory::SavedFiles, true),
                                           field("stop_reason", &RunHistory::StopReason, true),
                                           field("run_kind", &RunHistory::RunKind, true)};
};

// ---- writing

Json encode(const std::string& value) { return value; }
Json encode(int64_t value) { return value; }
Json encode(bool value) { return value; }
// Times are written as RFC 3339 text, the form decode(Timestamp) requires when reading back.
Json encode(const Timestamp& value) { return value.ToRfc3339(); }

// Whole numbers write without a fraction (5, not 5.0), as the files always had them.
Json encode(double value) {
  double whole;
  // For example, 5.0 has a zero fraction and becomes the integer 5, while 2.5 stays a float. The
  // 1e15 bound keeps the cast well inside int64 and keeps infinity a float, although modf gives it
  // a zero fraction. NaN has a NaN fraction and also stays a float.
  if (std::modf(value, &whole) == 0.0 && std::fabs(value) < 1e15) return static_cast<int64_t>(value);
  return value;
}

Json encode(const TextList& value) {
  // An unset list writes as null, which decode(Record) reads back as an unset list. A set list
  // writes as an array even when it holds no items.
  if (!value.IsSet()) return nullptr;
  Json array = Json::array();
  for (const auto& item : value) array.push_back(item);
  return array;
}

// Chosen only for types with a field table; other members go to the overloads above, and nested
// records recurse here.
template <class Record>
  requires requires { Fields<Record>::kList; }
Json encode(const Record& record) {
  Json object = Json::object();
  std::apply(
      [&](const auto&... fields) {
        auto put = [&](const auto& f) {
          const auto& member = record.*(f.Member);
          // The omit flag takes effect only on members that have empty(); for numbers and bools
          // the check is dropped at compile time.
          if constexpr (requires { member.empty(); }) {
            if (f.OmitEmpty && member.empty()) return;
          }
          object[f.Key] = encode(member);
        };
        (put(fields), ...);
      },
      Fields<Record>::kList);
  // Members appear in table order, because this Json object keeps insertion order.
  return object;
}

// ---- reading

const char* jsonTypeName(const Json& json) {
  // Folds the parser's three number kinds into "number"; null and every other kind, such as
  // binary, read as "null".
  switch (json.type()) {
    case Json::value_t::object: return "object";
    case Json::value_t::array: return "array";
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    default: return "null";
  }
}

// For example, a string at crawl.max_depth gives "json: cannot unmarshal string into field
// crawl.max_depth of type integer".
Error typeError(const Json& json, const std::string& path, const char* wanted) {
  return Error(std::string("json: cannot unmarshal ") + jsonTypeName(json) + " into field " + path + " of type " +
               wanted);
}

// Only a JSON string is accepted; numbers and bools are not converted to text.
Status decode(const Json& json, const std::string& path, std::string& out) {
  if (!json.is_string()) return std::unexpected(typeError(json, path, "string"));
  out = json.get_ref<const std::string&>();
  return {};
}

Status decode(const Json& json, const std::string& path, int64_t& out) {
  // An unsigned value also counts as "integer" to the parser; above INT64_MAX it does not fit.
  if (json.is_number_unsigned()) {
    // For example, 18446744073709551615 fails here, while 9223372036854775807 (INT64_MAX) passes.
    if (json.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
      return std::unexpected(typeError(json, path, "integer"));
    out = static_cast<int64_t>(json.get<uint64_t>());
    return {};
  }
  // A float such as 5.0 is neither integer kind and fails below, even though encode(double) writes
  // whole numbers as integers.
  if (json.is_number_integer()) {
    out = json.get<int64_t>();
    return {};
  }
  return std::unexpected(typeError(json, path, "integer"));
}

Status decode(const Json& json, const std::string& path, double& out) {
  // Accepts integer and float JSON numbers alike; integers are converted to double.
  if (!json.is_number()) return std::unexpected(typeError(json, path, "number"));
  out = json.get<double>();
  return {};
}

Status decode(const Json& json, const std::string& path, bool& out) {
  if (!json.is_boolean()) return std::unexpected(typeError(json, path, "bool"));
  out = json.get<bool>();
  return {};
}

Status decode(const Json& json, const std::string& path, Timestamp& out) {
  if (!json.is_string()) return std::unexpected(typeError(json, path, "time"));
  const auto& text = json.get_ref<const std::string&>();
  auto parsed = Timestamp::ParseRfc3339(text);
  // A string that is not RFC 3339 gets its own message quoting the text, distinct from the type
  // error for non-strings.
  if (!parsed) return std::unexpected(Error("parsing time \"" + text + "\" in field " + path + ": not RFC 3339"));
  out = *parsed;
  return {};
}

Status decode(const Json& json, const std::string& path, TextList& out) {
  // Only an array is accepted here; a null list never reaches this point because decode(Record)
  // unsets it.
  if (!json.is_array()) return std::unexpected(typeError(json, path, "list of strings"));
  std::vector<std::string> items;
  items.reserve(json.size());
  for (const auto& element : json) {
    std::string item;
    // A null element becomes an empty string instead of failing. Any other non-string fails with
    // the list's path, without an element index.
    if (!element.is_null()) {
      if (auto ok = decode(element, path, item); !ok) return ok;
    }
    items.push_back(std::move(item));
  }
  // The whole list is replaced, never merged with items already in out.
  out = TextList(std::move(items));
  return {};
}

template <class Record>
  requires requires { Fields<Record>::kList; }
Status decode(const Json& json, const std::string& path, Record& out) {
  // Fields absent from the object keep whatever out already held, so fromJson's defaults survive.
  if (!json.is_object()) return std::unexpected(typeError(json, path, "object"));
  // Keys are taken in input order, so of two keys naming one field the later wins.
  for (const auto& [key, value] : json.items()) {
    if (value.is_null()) {
      // null unsets a list and leaves every other field as it is.
      std::apply(
          [&](const auto&... fields) {
            auto clear = [&](const auto& f) {
              using MemberType = std::remove_cvref_t<decltype(out.*(f.Member))>;
              if constexpr (std::is_same_v<MemberType, TextList>) {
                // The key is matched ignoring ASCII case, so "Saved_Files": null also unsets
                // saved_files.
                if (equalsIgnoringAsciiCase(key, f.Key)) out.*(f.Member) = TextList();
              }
            };
            (clear(fields), ...);
          },
          Fields<Record>::kList);
      continue;
    }
    Status status;
    bool matched = false;
    // Called once per table row. The first row whose key matches decodes the value and blocks the
    // rest, and its status is kept for the check below.
    auto tryField = [&](const auto& f, bool exact) {
      if (matched || (exact ? key != f.Key : !equalsIgnoringAsciiCase(key, f.Key))) return;
      matched = true;
      // The path grows by one key per nesting level, e.g. "crawl" and then "crawl.max_depth", for
      // use in error text.
      status = decode(value, path.empty() ? std::string(f.Key) : path + "." + f.Key, out.*(f.Member));
    };
    // The exact pass runs first, so a key that exactly matches one row is not taken by an earlier
    // row that is equal only when ignoring case.
    std::apply([&](const auto&... fields) { (tryField(fields, true), ...); }, Fields<Record>::kList);
    std::apply([&](const auto&... fields) { (tryField(fields, false), ...); }, Fields<Record>::kList);
    // A key that matches no row leaves status default-constructed, which is success, so unknown
    // keys are skipped.
    if (!status) return status;
  }
  return {};
}

}  // namespace

// Each overload fixes the record type so callers need no template; all go through encode(Record).
Json toJson(const CrawlConfig& value) { return encode(value); }
Json toJson(const SitemapConfig& value) { return encode(value); }
Json toJson(const ExcludeConfig& value) { return encode(value); }
Json toJson(const CheckConfig& value) { return encode(value); }
Json toJson(const RequestConfig& value) { return encode(value); }
Json toJson(const OutputConfig& value) { return encode(value); }
Json toJson(const Profile& value) { return encode(value); }
Json toJson(const ProfileSummary& value) { return encode(value); }
Json toJson(const CheckResult& value) { return encode(value); }
Json toJson(const ErrorBreakdown& value) { return encode(value); }
Json toJson(const CheckSummary& value) { return encode(value); }
Json toJson(const RunHistory& value) { return encode(value); }

// A JSON null yields a default-constructed record. Any other value must be an object, and the
// first failing field stops decoding with its error.
template <class Record>
Result<Record> fromJson(const Json& json) {
  Record record;
  if (json.is_null()) return record;
  if (auto status = decode(json, "", record); !status) return std::unexpected(status.error());
  return record;
}

// Explicit instantiations for every record with a field table, which lets the template's
// definition stay in this source file.
template Result<CrawlConfig> fromJson(const Json&);
template Result<SitemapConfig> fromJson(const Json&);
template Result<ExcludeConfig> fromJson(const Json&);
template Result<CheckConfig> fromJson(const Json&);
template Result<RequestConfig> fromJson(const Json&);
template Result<OutputConfig> fromJson(const Json&);
template Result<Profile> fromJson(const Json&);
template Result<ProfileSummary> fromJson(const Json&);
template Result<CheckResult> fromJson(const Json&);
template Result<ErrorBreakdown> fromJson(const Json&);
template Result<CheckSummary> fromJson(const Json&);
template Result<RunHistory> fromJson(const Json&);

std::string writeJson(const Json& json, JsonStyle style) {
  // An indent of -1 gives one line with no newlines. With ensure_ascii off, non-ASCII characters
  // stay as UTF-8, and invalid UTF-8 is replaced instead of throwing.
  std::string raw = json.dump(style == JsonStyle::Indented ? 2 : -1, ' ', false, Json::error_handler_t::replace);
  std::string out;
  // One sixteenth extra room for the six-character escapes that replace single bytes.
  out.reserve(raw.size() + raw.size() / 16);
  // These bytes occur only inside strings, so they can be escaped in the text.
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // A JSON reader decodes these escapes back to the same characters, so the data is unchanged
    // and only the text form differs.
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < raw.size() && raw[i + 1] == '\x80' &&
               (raw[i + 2] == '\xA8' || raw[i + 2] == '\xA9')) {
      out += raw[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// Builds the value as the library's own parser does, but finds an object's earlier key
// through a hash index once the object is wide: inserting through the ordered object
// searches its keys one by one, which made an object of n keys cost n² comparisons.
// A repeated key keeps its first place and takes the later value, as before.
class JsonBuilder {
 public:
  // Holds the parsed value once sax_parse returns true.
  Json Root;
  // Set from the parser's exception text when parse_error is called; empty otherwise.
  std::string ErrorText;

  // NOLINTBEGIN(readability-identifier-naming): the names the library's SAX parser calls
  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(Json::number_integer_t value) { return put(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return put(value); }
  // The string is moved out of the parser's buffer into the tree, not copied.
  bool string(std::string& value) { return put(std::move(value)); }
  bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }
  // The parser's size hint is ignored; containers grow as values arrive.
  bool start_object(size_t) { return open(Json::object()); }
  bool start_array(size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Chooses the member the next value fills. A repeated key reuses its existing member; a new key
  // appends a null member at the end.
  bool key(std::string& name) {
    Open& top = open_.back();
    // The vector beneath the ordered object: appending to it skips the object's own search.
    Json::object_t::Container& members = top.Value->get_ref<Json::object_t&>();
    size_t position = members.size();
    if (!top.Index.empty()) {
      if (auto found = top.Index.find(name); found != top.Index.end()) position = found->second;
    } else {
      // Narrow objects are scanned linearly; because a key is never appended twice, at most one
      // entry matches.
      for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].first == name) position = i;
      }
    }
    if (position == members.size()) {
      members.emplace_back(name, nullptr);
      if (!top.Index.empty()) {
        top.Index.emplace(std::move(name), position);
      } else if (members.size() == kIndexFrom) {
        for (size_t i = 0; i < members.size(); ++i) top.Index.emplace(members[i].first, i);
      }
    }
    // This pointer into the member vector stays valid until the object gets another member, which
    // happens only after this key's value is placed.
    member_ = &members[position].second;
    return true;
  }

  // Returning false makes sax_parse stop and return false, which parseJson turns into an Error
  // carrying this text.
  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
    ErrorText = e.what();
    return false;
  }
  // NOLINTEND(readability-identifier-naming)

 private:
  // Below this many keys a scan is as fast as the index and allocates nothing.
  static constexpr size_t kIndexFrom = 16;

  struct Open {
    Json* Value;
    std::unordered_map<std::string, size_t> Index;  // empty for arrays and narrow objects
  };

  // Places a value where the parser is: the root, the end of an array or the member
  // whose key came last. Returns where it went.
  Json* place(Json&& value) {
    if (open_.empty()) {
      Root = std::move(value);
      return &Root;
    }
    Json& parent = *open_.back().Value;
    // A parent that is not an array is an object, whose slot was chosen by the last key call.
    if (parent.is_array()) {
      parent.get_ref<Json::array_t&>().push_back(std::move(value));
      return &parent.get_ref<Json::array_t&>().back();
    }
    *member_ = std::move(value);
    return member_;
  }

  bool put(Json&& value) {
    place(std::move(value));
    return true;
  }

  bool open(Json&& container) {
    // The container is placed first and its address pushed after, so values that follow land
    // inside it.
    open_.push_back({place(std::move(container)), {}});
    return true;
  }

  bool close() {
    // Pops the innermost container, so the next value goes to its parent.
    open_.pop_back();
    return true;
  }

  // Containers being filled, innermost last; each pointer refers into Root's tree.
  std::vector<Open> open_;
  // The slot chosen by the most recent key call, used when the innermost container is an object.
  Json* member_ = nullptr;
};

}  // namespace

Result<Json> parseJson(std::string_view text) {
  JsonBuilder builder;
  try {
    // A false return means parse_error ran and recorded its text; any Json::exception thrown
    // during the parse is caught below and reported the same way.
    if (!Json::sax_parse(text, &builder)) return std::unexpected(Error(builder.ErrorText));
  } catch (const Json::exception& e) {
    return std::unexpected(Error(e.what()));
  }
  return std::move(builder.Root);
}

}  // namespace qm
