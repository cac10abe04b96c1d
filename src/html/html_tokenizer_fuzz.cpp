// libFuzzer target for the HTML tokenizer and link extraction. Build and run by hand:
//   clang++ -std=c++2b -g -O1 -fsanitize=fuzzer,address,undefined -Isrc src/html/html_tokenizer_fuzz.cpp
//   src/html/html_tokenizer.cpp src/html/html_entities.cpp src/html/page_links.cpp src/base/text.cpp src/base/utf8.cpp
//   -o build/tokenizer/html_tokenizer_fuzz && build/tokenizer/html_tokenizer_fuzz -max_total_time=300
//
// Besides not crashing or hanging, the tokens must not depend on how the input
// is cut into chunks, a sink that wants only tags must get the same tags, and
// a sink that names the attributes it reads must get them as a full sink does
// (and only the tags it names, when it asks for those alone).
// The first two bytes choose the initial state and the cut.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "html/html_tokenizer.h"
#include "html/page_links.h"

namespace {

using qm::HtmlTokenizer;

// Attributes a sink may name, with names the fuzzer easily finds.
constexpr qm::HtmlAttributeRead kSomeAttributes[] = {{"a", "href"}, {"a", "b"}, {"img", "src"}, {"b", "a"}};

// Whom the recorder leaves out attributes not in kSomeAttributes to; with
// "Tags", also the tags not named there.
enum class Filter : std::uint8_t { None, ByTokenizer, ByRecorder, TagsByTokenizer, TagsByRecorder };

// Every token as one string; adjacent text joined, since text may arrive in pieces.
class Recorder final : public qm::HtmlTokenSink {
 public:
  explicit Recorder(unsigned wanted, Filter filter = Filter::None) : wanted_(wanted), filter_(filter) {}
  unsigned Wants() const override { return wanted_; }
  std::span<const qm::HtmlAttributeRead> AttributesRead() const override {
    if (filter_ == Filter::ByTokenizer || filter_ == Filter::TagsByTokenizer) return kSomeAttributes;
    return {};
  }
  void StartTag(const qm::HtmlTag& tag) override {
    if (filter_ == Filter::TagsByRecorder && !isSomeTag(tag.Name)) return;
    std::string s = "S" + std::string(tag.Name) + (tag.SelfClosing ? "/" : "");
    for (const qm::HtmlAttribute& a : tag.Attributes) {
      if ((filter_ == Filter::ByRecorder || filter_ == Filter::TagsByRecorder) && !isInSomeAttributes(tag.Name, a.Name))
        continue;
      s += '\x01' + a.Name + '\x02' + a.Value;
    }
    Tokens.push_back(std::move(s));
  }
  void EndTag(const qm::HtmlTag& tag) override {
    if (filter_ == Filter::TagsByRecorder && !isSomeTag(tag.Name)) return;
    Tokens.push_back("E" + std::string(tag.Name));
  }
  void Text(std::string_view piece) override {
    if (piece.empty()) std::abort();  // the tokenizer never hands over empty text
    if (!Tokens.empty() && Tokens.back().front() == 'T') {
      Tokens.back() += piece;
    } else {
      Tokens.push_back("T" + std::string(piece));
    }
  }
  void Comment(std::string_view data) override { Tokens.push_back("C" + std::string(data)); }
  void Doctype(const qm::HtmlDoctype& d) override {
    const auto field = [](const std::optional<std::string_view>& v) {
      return v ? "+" + std::string(*v) : std::string("-");
    };
    Tokens.push_back("D" + field(d.Name) + '\x01' + field(d.PublicID) + '\x01' + field(d.SystemID) +
                     (d.ForceQuirks ? "q" : ""));
  }
  std::vector<std::string> Tokens;

 private:
  static bool isSomeTag(std::string_view tag) {
    for (const qm::HtmlAttributeRead& read : kSomeAttributes) {
      if (read.Tag == tag) return true;
    }
    return false;
  }
  static bool isInSomeAttributes(std::string_view tag, std::string_view name) {
    for (const qm::HtmlAttributeRead& read : kSomeAttributes) {
      if (read.Tag == tag && read.Attribute == name) return true;
    }
    return false;
  }

  unsigned wanted_;
  Filter filter_;
};

constexpr unsigned kEverything =
    qm::HtmlTokenSink::WantText | qm::HtmlTokenSink::WantComments | qm::HtmlTokenSink::WantDoctypes;

std::vector<std::string> tokenize(std::string_view input, unsigned wanted, std::uint8_t setup,
                                  const std::vector<std::size_t>& cuts, Filter filter = Filter::None) {
  Recorder recorder(wanted, filter);
  HtmlTokenizer tokenizer(recorder, HtmlTokenizer::Options{.FollowRawTextElements = (setup & 0x80) == 0});
  tokenizer.SetContentState(static_cast<HtmlTokenizer::ContentState>((setup & 0x7F) % 6));
  if (setup & 0x40) tokenizer.SetLastStartTag("script");
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    tokenizer.Feed(input.substr(from, cut - from));
    from = cut;
  }
  tokenizer.Feed(input.substr(from));
  tokenizer.Finish();
  return recorder.Tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t setup = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t cut = input.empty() ? 0 : data[1] % (input.size() + 1);

  const std::vector<std::string> whole = tokenize(input, kEverything, setup, {});
  if (tokenize(input, kEverything, setup, {cut}) != whole) std::abort();
  std::vector<std::size_t> everyByte;
  for (std::size_t i = 1; i < input.size(); ++i) everyByte.push_back(i);
  if (tokenize(input, kEverything, setup, everyByte) != whole) std::abort();

  std::vector<std::string> tagsOnly;
  for (const std::string& token : whole) {
    if (token.front() == 'S' || token.front() == 'E') tagsOnly.push_back(token);
  }
  if (tokenize(input, 0, setup, {cut}) != tagsOnly) std::abort();
  const std::vector<std::string> someAttributes = tokenize(input, 0, setup, {}, Filter::ByRecorder);
  if (tokenize(input, 0, setup, {}, Filter::ByTokenizer) != someAttributes) std::abort();
  if (tokenize(input, 0, setup, {cut}, Filter::ByTokenizer) != someAttributes) std::abort();
  const std::vector<std::string> someTags = tokenize(input, 0, setup, {}, Filter::TagsByRecorder);
  const unsigned onlyTagsRead = qm::HtmlTokenSink::WantOnlyTagsRead;
  if (tokenize(input, onlyTagsRead, setup, {cut}, Filter::TagsByTokenizer) != someTags) std::abort();

  qm::PageLinkExtractor extractor;
  extractor.Feed(input.substr(0, cut));
  extractor.Feed(input.substr(cut));
  if (extractor.Finish() != qm::extractPageLinks(input)) std::abort();
  return 0;
}
