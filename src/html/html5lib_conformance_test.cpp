// Runs the html5lib tokenizer suite: every case, in every initial state it
// names, fed whole and fed one byte at a time. Parse errors are not compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "html/html_entities.h"
#include "html/html_tokenizer.h"

namespace qm {
namespace {

using nlohmann::json;

// Adjacent string literals join at compile time, so QM_TESTDATA_DIR must expand to a string
// literal naming the test data directory.
const std::filesystem::path kSuiteDir = QM_TESTDATA_DIR "/html5lib";

// Files of the suite that are run, and those left out with the reason.
const std::vector<std::string> kSuiteFiles = {
    "contentModelFlags.test",
    "domjs.test",
    "entities.test",
    "escapeFlag.test",
    "namedEntities.test",
    "numericEntities.test",
    "pendingSpecChanges.test",
    "test1.test",
    "test2.test",
    "test3.test",
    "test4.test",
    "unicodeChars.test",
    "unicodeCharsProblematic.test",
};
// Only EveryFileIsRunOrListedAsSkipped reads this map; its names count as known files there, so a
// file listed here passes that check without being run.
const std::map<std::string, std::string> kSkippedFiles = {
    {"xmlViolation.test",
     "expects the output coerced into an XML infoset (U+FFFF and form feed replaced, '--' split), "
     "which a tokenizer does not do"},
};
// Single cases left out, by file and description. None at present.
const std::map<std::pair<std::string, std::string>, std::string> kSkippedCases = {};

bool readHex4(std::string_view s, std::size_t at, std::uint32_t& value) {
  if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return false;
  value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = s[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return true;
}

// The suite's second round of unescaping: "\uHHHH" to the code point.
std::string unescapeTwice(std::string_view s) {
  std::string out;
  // A byte that does not start a complete escape is copied unchanged, so a backslash followed by
  // anything else passes through as written.
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t unit = 0;
    if (!readHex4(s, i, unit)) {
      out += s[i++];
      continue;
    }
    i += 6;
    std::uint32_t low = 0;
    if (unit >= 0xD800 && unit <= 0xDBFF && readHex4(s, i, low) && low >= 0xDC00 && low <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 6;
    }
    // A lone surrogate gets the 3-byte form, in the input and the expected output alike.
    appendUtf8(out, unit);
  }
  return out;
}

// Unescapes every string in a case's expected output, object keys included, since attribute names
// are keys. Numbers, booleans and null are returned as they are.
json unescapeStrings(const json& value) {
  if (value.is_string()) return unescapeTwice(value.get<std::string>());
  if (value.is_array()) {
    json out = json::array();
    for (const json& item : value) out.push_back(unescapeStrings(item));
    return out;
  }
  if (value.is_object()) {
    json out = json::object();
    for (const auto& [key, item] : value.items()) out[unescapeTwice(key)] = unescapeStrings(item);
    return out;
  }
  return value;
}

// Records tokens in the suite's own notation, adjacent text joined.
class SuiteRecorder final : public HtmlTokenSink {
 public:
  // Text, comments and doctypes are all requested, so every kind of token the suite expects
  // reaches this recorder.
  unsigned Wants() const override { return WantText | WantComments | WantDoctypes; }
  void StartTag(const HtmlTag& tag) override {
    json attributes = json::object();
    // Attributes become a JSON object keyed by name. The tokenizer keeps only the first of any
    // repeated names, and the suite expects the same.
    for (const HtmlAttribute& a : tag.Attributes) attributes[a.Name] = a.Value;
    // The suite writes the self-closing flag as a fourth element only when it is true, so it is
    // appended only then.
    json token = {"StartTag", std::string(tag.Name), attributes};
    if (tag.SelfClosing) token.push_back(true);
    push(std::move(token));
  }
  void EndTag(const HtmlTag& tag) override { push({"EndTag", std::string(tag.Name)}); }
  void Text(std::string_view piece) override {
    // The tokenizer hands text over in pieces: runs between stop bytes, replacement characters,
    // and single bytes when fed byte by byte. Joining "a" and "b" into ["Character","ab"] lets
    // both feeding modes match the expected output.
    if (!tokens_.empty() && tokens_.back()[0] == "Character") {
      tokens_.back()[1] = tokens_.back()[1].get<std::string>() + std::string(piece);
      return;
    }
    push({"Character", std::string(piece)});
  }
  void Comment(std::string_view data) override { push({"Comment", std::string(data)}); }
  void Doctype(const HtmlDoctype& d) override {
    const auto optional = [](const std::optional<std::string_view>& v) {
      return v ? json(std::string(*v)) : json(nullptr);
    };
    // A missing name or identifier becomes null. The last element is the suite's "correctness"
    // flag, which is the inverse of ForceQuirks.
    push({"DOCTYPE", optional(d.Name), optional(d.PublicID), optional(d.SystemID), !d.ForceQuirks});
  }
  json Tokens() const { return tokens_; }

 private:
  void push(json token) { tokens_.push_back(std::move(token)); }
  json tokens_ = json::array();
};

// Unknown state names give nullopt, which the test then asserts against.
std::optional<HtmlTokenizer::ContentState> contentStateNamed(std::string_view name) {
  using CS = HtmlTokenizer::ContentState;
  static const std::map<std::string_view, CS> kStates = {
      {"Data state", CS::Data},       {"PLAINTEXT state", CS::PLAINTEXT},    {"RCDATA state", CS::RCDATA},
      {"RAWTEXT state", CS::RAWTEXT}, {"Script data state", CS::ScriptData}, {"CDATA section state", CS::CDATASection},
  };
  const auto found = kStates.find(name);
  if (found == kStates.end()) return std::nullopt;
  return found->second;
}

// Each run gets a new recorder and tokenizer, so no state carries over between cases or feeding
// modes. Feeding one byte at a time forces every keyword, reference and CR LF pair to cross chunk
// boundaries. Finish drives the end-of-file branches.
json tokenize(const std::string& input, HtmlTokenizer::ContentState state, const json& lastStartTag, bool byteByByte) {
  SuiteRecorder recorder;
  // The suite tests the tokenizer alone: no tree builder switches states after a start tag.
  HtmlTokenizer tokenizer(recorder, HtmlTokenizer::Options{.FollowRawTextElements = false});
  tokenizer.SetContentState(state);
  // Only a string sets the last start tag. Without one, no end tag counts as appropriate in
  // RCDATA, RAWTEXT or script data.
  if (lastStartTag.is_string()) tokenizer.SetLastStartTag(lastStartTag.get<std::string>());
  if (byteByByte) {
    for (char c : input) tokenizer.Feed(std::string_view(&c, 1));
  } else {
    tokenizer.Feed(input);
  }
  tokenizer.Finish();
  return recorder.Tokens();
}

// A compact dump for failure messages. Bytes that are not valid UTF-8 are replaced so that dump
// does not throw while the message is built.
std::string show(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Reads the whole file as bytes. A missing file gives empty text, and json::parse then throws,
// which fails the test.
json loadSuiteFile(const std::string& name) {
  std::ifstream in(kSuiteDir / name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return json::parse(content.str());
}

class Html5libTokenizerSuite : public testing::TestWithParam<std::string> {};

TEST_P(Html5libTokenizerSuite, ProducesTheExpectedTokensWholeAndByteByByte) {
  const std::string& file = GetParam();
  const json suite = loadSuiteFile(file);
  ASSERT_TRUE(suite.contains("tests")) << file;
  int runs = 0;
  for (const json& test : suite["tests"]) {
    const std::string description = test.value("description", "");
    if (kSkippedCases.contains({file, description})) continue;
    const bool doubleEscaped = test.value("doubleEscaped", false);
    const std::string input =
        doubleEscaped ? unescapeTwice(test["input"].get<std::string>()) : test["input"].get<std::string>();
    // Input and expected output are unescaped together so that both sides carry the same code
    // points.
    const json expected = doubleEscaped ? unescapeStrings(test["output"]) : test["output"];
    // A case that names no initial states runs in the data state only.
    const json states = test.contains("initialStates") ? test["initialStates"] : json::array({"Data state"});
    for (const json& stateName : states) {
      const auto state = contentStateNamed(stateName.get<std::string>());
      ASSERT_TRUE(state.has_value()) << file << ": unknown state " << stateName;
      const json lastStartTag = test.contains("lastStartTag") ? test["lastStartTag"] : json();
      for (bool byteByByte : {false, true}) {
        const json actual = tokenize(input, *state, lastStartTag, byteByByte);
        EXPECT_EQ(actual, expected) << file << ": " << description << " [" << stateName.get<std::string>()
                                    << (byteByByte ? ", byte by byte" : ", whole")
                                    << "]\n  input:    " << show(json(input)) << "\n  expected: " << show(expected)
                                    << "\n  actual:   " << show(actual);
        ++runs;
      }
    }
  }
  // Guards against a file whose "tests" array is empty passing without checking anything.
  EXPECT_GT(runs, 0) << file << " holds no cases";
}

INSTANTIATE_TEST_SUITE_P(Files, Html5libTokenizerSuite, testing::ValuesIn(kSuiteFiles),
                         [](const testing::TestParamInfo<std::string>& file) {
                           // Test names may not contain '.', so the name is cut at the first one:
                           // "test1.test" becomes "test1".
                           return file.param.substr(0, file.param.find('.'));
                         });

// A file added to the suite must be run or listed as skipped, never ignored silently.
TEST(Html5libTokenizerSuiteFiles, EveryFileIsRunOrListedAsSkipped) {
  std::set<std::string> known(kSuiteFiles.begin(), kSuiteFiles.end());
  for (const auto& [file, reason] : kSkippedFiles) known.insert(file);
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(kSuiteDir)) {
    if (entry.path().extension() == ".test") present.insert(entry.path().filename().string());
  }
  // Comparing the two sets fails both on a .test file that is in neither list and on a listed file
  // missing from the directory.
  EXPECT_EQ(present, known);
}

}  // namespace
}  // namespace qm
