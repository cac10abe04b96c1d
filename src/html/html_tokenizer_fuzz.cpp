// libFuzzer target for the HTML tokenizer and link extraction. Build and run by hand:
//   clang++ -std=c++2b -g -O1 -fsanitize=fuzzer,address,undefined -Isrc src/html/html_tokenizer_fuzz.cpp
//   src/html/html_tokenizer.cpp src/html/html_entities.cpp src/html/page_links.cpp src/base/text.cpp src/base/utf8.cpp
//   -o build/tokenizer/html_tokenizer_fuzz && build/tokenizer/html_tokenizer_fuzz -max_total_time=300
//
// Besides not crashing or hanging, the tokens must not depend on how the input
// is cut into chunks, and a sink that wants only tags must get the same tags.
// The first two bytes choose the initial state and the cut.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "html/html_tokenizer.h"
#include "html/page_links.h"

namespace {

using qm::HtmlTokenizer;

// Every token as one string; adjacent text joined, since text may arrive in pieces.
class Recorder final : public qm::HtmlTokenSink {
 public:
  explicit Recorder(unsigned wanted) : wanted_(wanted) {}
  unsigned wants() const override { return wanted_; }
  void startTag(const qm::HtmlTag& tag) override {
    std::string s = "S" + std::string(tag.name) + (tag.selfClosing ? "/" : "");
    for (const qm::HtmlAttribute& a : tag.attributes) s += '\x01' + a.name + '\x02' + a.value;
    tokens.push_back(std::move(s));
  }
  void endTag(const qm::HtmlTag& tag) override { tokens.push_back("E" + std::string(tag.name)); }
  void text(std::string_view piece) override {
    if (piece.empty()) std::abort();  // the tokenizer never hands over empty text
    if (!tokens.empty() && tokens.back().front() == 'T') {
      tokens.back() += piece;
    } else {
      tokens.push_back("T" + std::string(piece));
    }
  }
  void comment(std::string_view data) override { tokens.push_back("C" + std::string(data)); }
  void doctype(const qm::HtmlDoctype& d) override {
    const auto field = [](const std::optional<std::string_view>& v) {
      return v ? "+" + std::string(*v) : std::string("-");
    };
    tokens.push_back("D" + field(d.name) + '\x01' + field(d.publicId) + '\x01' + field(d.systemId) +
                     (d.forceQuirks ? "q" : ""));
  }
  std::vector<std::string> tokens;

 private:
  unsigned wanted_;
};

constexpr unsigned kEverything = qm::HtmlTokenSink::kText | qm::HtmlTokenSink::kComments | qm::HtmlTokenSink::kDoctypes;

std::vector<std::string> tokenize(std::string_view input, unsigned wanted, std::uint8_t setup,
                                  const std::vector<std::size_t>& cuts) {
  Recorder recorder(wanted);
  HtmlTokenizer tokenizer(recorder, HtmlTokenizer::Options{.followRawTextElements = (setup & 0x80) == 0});
  tokenizer.setContentState(static_cast<HtmlTokenizer::ContentState>((setup & 0x7F) % 6));
  if (setup & 0x40) tokenizer.setLastStartTag("script");
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    tokenizer.feed(input.substr(from, cut - from));
    from = cut;
  }
  tokenizer.feed(input.substr(from));
  tokenizer.finish();
  return recorder.tokens;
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

  qm::PageLinkExtractor extractor;
  extractor.feed(input.substr(0, cut));
  extractor.feed(input.substr(cut));
  if (extractor.finish() != qm::extractPageLinks(input)) std::abort();
  return 0;
}
