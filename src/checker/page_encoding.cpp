/*
 * Decides a page's text encoding and puts links found on the page in request form.
 * PageEncodingSniffer reads the header charset when it is built and keeps up to kPrescanBytes of
 * the body through Feed. Encoding then tries the byte-order mark, then the header, then runs the
 * HTML tokenizer over the kept bytes with MetaCharsetSink. linkAsRequested takes the encoding that
 * was found.
 */
#include "checker/page_encoding.h"

#include <array>

#include "base/text.h"
#include "checker/media_type.h"
#include "html/html_tokenizer.h"

namespace qm {
namespace {

// How much of a body browsers look through for a <meta> declaration.
constexpr size_t kPrescanBytes = 1024;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::optional<TextEncoding> charsetOfContentType(std::string_view contentType) {
  auto media = parseMediaType(contentType);
  if (!media) return std::nullopt;
  // Only the first charset parameter counts: an unknown label there declares nothing, even if a
  // later charset parameter is known.
  for (const auto& [name, value] : media->Parameters) {
    if (name == "charset") return encodingForLabel(value);
  }
  return std::nullopt;
}

// Reads the first <meta> that declares a known encoding.
class MetaCharsetSink : public HtmlTokenSink {
 public:
  [[nodiscard]] std::span<const HtmlAttributeRead> AttributesRead() const override {
    static constexpr std::array<HtmlAttributeRead, 3> kRead{
        {{"meta", "charset"}, {"meta", "http-equiv"}, {"meta", "content"}}};
    return kRead;
  }
  void StartTag(const HtmlTag& tag) override {
    // A meta with an unknown label leaves Found empty, so a later meta can still decide. A charset
    // attribute, even an unknown one, keeps this tag's http-equiv from being read.
    if (Found || tag.Name != "meta") return;
    std::string_view charset, httpEquiv, content;
    for (const HtmlAttribute& attribute : tag.Attributes) {
      if (attribute.Name == "charset") charset = attribute.Value;
      if (attribute.Name == "http-equiv") httpEquiv = attribute.Value;
      if (attribute.Name == "content") content = attribute.Value;
    }
    if (!charset.empty()) {
      Found = encodingForLabel(charset);
    } else if (toLowerAscii(trimSpace(httpEquiv)) == "content-type") {
      if (auto label = charsetInMetaContent(content)) Found = encodingForLabel(*label);
    }
  }
  std::optional<TextEncoding> Found;
};

bool isMetaSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

std::optional<std::string_view> charsetInMetaContent(std::string_view content) {
  std::string lower = toLowerAscii(content);
  // Matches are found in a lower-cased copy but sliced from content, so the result keeps its case
  // and points into content. In "charsetx; charset=gbk" the first match is not followed by '=', so
  // the search resumes past it.
  for (size_t at = lower.find("charset"); at != std::string::npos; at = lower.find("charset", at)) {
    size_t i = at + 7;
    while (i < content.size() && isMetaSpace(content[i])) ++i;
    if (i >= content.size() || content[i] != '=') {
      at = i;
      continue;
    }
    ++i;
    while (i < content.size() && isMetaSpace(content[i])) ++i;
    // An '=' with nothing after it ends the search; later matches are not tried.
    if (i >= content.size()) return std::nullopt;
    if (content[i] == '"' || content[i] == '\'') {
      size_t close = content.find(content[i], i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      return content.substr(i + 1, close - i - 1);
    }
    size_t end = i;
    while (end < content.size() && !isMetaSpace(content[end]) && content[end] != ';') ++end;
    return content.substr(i, end - i);
  }
  return std::nullopt;
}

PageEncodingSniffer::PageEncodingSniffer(std::string_view contentType) : declared_(charsetOfContentType(contentType)) {}

void PageEncodingSniffer::Feed(std::string_view chunk) {
  if (start_.size() >= kPrescanBytes) return;
  // With 1000 bytes kept, a 100-byte chunk adds only 24.
  start_.append(chunk.substr(0, kPrescanBytes - start_.size()));
}

TextEncoding PageEncodingSniffer::Encoding() {
  if (start_.starts_with(kUtf8ByteOrderMark)) return TextEncoding::UTF8;
  if (declared_) return *declared_;
  MetaCharsetSink sink;
  HtmlTokenizer tokenizer(sink);
  tokenizer.Feed(start_);
  tokenizer.Finish();
  return sink.Found.value_or(TextEncoding::UTF8);
}

std::string linkAsRequested(std::string_view link, TextEncoding encoding) {
  if (encoding == TextEncoding::UTF8) return std::string(link);
  // The encodings read here keep ASCII bytes, so '?' and '#' are found in the raw bytes.
  size_t queryAt = link.find_first_of("?#");
  size_t fragmentAt = link.find('#', queryAt == std::string_view::npos ? 0 : queryAt);
  std::string out = decodeToUtf8(link.substr(0, queryAt), encoding);
  // A '#' before any '?' means there is no query. With "/caf\xE9?\xE9" in Windows-1252, the path
  // becomes "/café" and "?\xE9" is appended unchanged; an npos-based count just runs to the end.
  if (queryAt != std::string_view::npos && link[queryAt] == '?') out += link.substr(queryAt, fragmentAt - queryAt);
  if (fragmentAt != std::string_view::npos) out += decodeToUtf8(link.substr(fragmentAt), encoding);
  return out;
}

}  // namespace qm
