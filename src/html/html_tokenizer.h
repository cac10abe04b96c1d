#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qm {

// A hostile page can write names and values of any length; no real one comes
// near this. Longer tag and attribute names are cut (no sink reads names that
// long); a longer value is dropped, left empty (a cut link would be another
// link, and no server takes a request line this long).
inline constexpr std::size_t kMaxNameOrValueBytes = 64 * 1024;

struct HtmlAttribute {
  std::string Name;   // lower case
  std::string Value;  // character references decoded; empty when longer than kMaxNameOrValueBytes
  bool operator==(const HtmlAttribute&) const = default;
};

// A start or end tag as handed to a sink. The views stay valid only during the call.
struct HtmlTag {
  std::string_view Name;                      // lower case
  std::span<const HtmlAttribute> Attributes;  // document order; a repeated name keeps its first value
  bool SelfClosing = false;
};

// An attribute of a start tag that a sink reads. Both names lower case. An
// empty Attribute reads none: the sink gets the element's tags only.
struct HtmlAttributeRead {
  std::string_view Tag;
  std::string_view Attribute;
};

struct HtmlDoctype {
  std::optional<std::string_view> Name;
  std::optional<std::string_view> PublicID;
  std::optional<std::string_view> SystemID;
  bool ForceQuirks = false;
};

// Receives the tokens of a page. Start and end tags arrive unless Wants() says
// WantOnlyTagsRead; the other kinds only when Wants() asks for them, so that a
// sink that needs only tags costs no copying of text and no memory that grows
// with the page.
class HtmlTokenSink {
 public:
  enum Want : unsigned {
    WantText = 1u << 0,
    WantComments = 1u << 1,
    WantDoctypes = 1u << 2,
    // Start and end tags only of the elements named in AttributesRead(); the
    // others are passed over without a call.
    WantOnlyTagsRead = 1u << 3,
  };

  virtual ~HtmlTokenSink() = default;
  // Read once, when a tokenizer is made for this sink.
  [[nodiscard]] virtual unsigned Wants() const { return 0; }
  // Read once, like Wants(). Empty: every start tag carries all its attributes.
  // Otherwise start tags carry only the attributes listed here; the others are
  // skipped without being decoded or kept.
  [[nodiscard]] virtual std::span<const HtmlAttributeRead> AttributesRead() const { return {}; }
  virtual void StartTag(const HtmlTag& /*tag*/) {}
  virtual void EndTag(const HtmlTag& /*tag*/) {}
  // Text comes in pieces; consecutive pieces belong to one run of text.
  virtual void Text(std::string_view /*piece*/) {}
  virtual void Comment(std::string_view /*data*/) {}
  virtual void Doctype(const HtmlDoctype& /*doctype*/) {}
};

// A streaming HTML tokenizer after the HTML standard's tokenization, without
// tree building. Bytes (UTF-8, possibly invalid) are pushed in chunks as they
// arrive; the tokens do not depend on where the chunks are cut.
class HtmlTokenizer {
 public:
  // The states a tokenizer can be started in (a tree builder would pick them).
  enum class ContentState : std::uint8_t { Data, RCDATA, RAWTEXT, ScriptData, PLAINTEXT, CDATASection };

  struct Options {
    // After the start tag of an element whose content is raw text or RCDATA
    // (script, style, textarea, title, ...), switch to the state that content
    // needs, as a browser does; otherwise markup inside a script would be seen.
    bool FollowRawTextElements = true;
  };

  explicit HtmlTokenizer(HtmlTokenSink& sink) : HtmlTokenizer(sink, Options{}) {}
  HtmlTokenizer(HtmlTokenSink& sink, Options options);

  void Feed(std::string_view chunk);
  // The end of the input: what is pending is resolved as the standard says at
  // end of file (a tag cut off before its '>' is dropped). Later feeds are ignored.
  void Finish();

  // For starting inside an element's content, before the first feed.
  void SetContentState(ContentState state);
  // The name that makes an end tag "appropriate" in RCDATA, RAWTEXT and script data.
  void SetLastStartTag(std::string_view name) { lastStartTag_ = name; }
  // Whether text goes to the sink from here on (at first, as its Wants() says).
  // A sink that needs only the text inside some elements turns it on and off
  // from its tag calls; the text elsewhere is then passed over unread.
  void SetWantsText(bool wanted) { wantsText_ = wanted; }

  enum class State : std::uint8_t;  // the standard's tokenizer states, defined in the .cpp

 private:
  void run(const char* p, const char* end, bool atEof);

  using AttributeRead = std::pair<std::string, std::string>;  // tag, attribute

  [[nodiscard]] const char* readTags(const char* p, const char* end);
  [[nodiscard]] const char* passPlainTags(const char* p, const char* end) const;
  [[nodiscard]] const char* closeOfPassedTag(const char* p, const char* end) const;
  // nextOpen: set to the next '<' when reading the tag found it on the way.
  [[nodiscard]] const char* readWholeTag(const char* p, const char* end, bool isEnd, const char*& nextOpen);

  void emitText(std::string_view s);
  void startTagToken(bool isEnd);
  void emitCurrentTag();
  // toSink: whether the sink is called (see WantOnlyTagsRead).
  void emitTag(std::string_view name, bool toSink);
  void startAttribute();
  void finishAttributeName();
  void keepUnlessDuplicate();
  [[nodiscard]] std::span<const AttributeRead> attributesReadOf(std::string_view tag) const;
  [[nodiscard]] bool readsAttribute(std::span<const AttributeRead> ofTag, std::string_view name) const;
  // Whether the sink gets a tag with these entries (see WantOnlyTagsRead).
  [[nodiscard]] bool sinkTakes(std::span<const AttributeRead> ofTag) const { return !onlyTagsRead_ || !ofTag.empty(); }
  [[nodiscard]] static const AttributeRead* readEntry(std::span<const AttributeRead> ofTag, std::string_view name);
  [[nodiscard]] bool isDuplicateAttributeName();
  void appendToValue(std::string_view s);
  void startComment();
  void appendComment(std::string_view s);
  void emitComment();
  void startDoctype();
  void appendDoctype(std::string& field, std::string_view s);
  void emitDoctype();

  [[nodiscard]] bool inAttributeValue() const;
  void flushCharacterReference(std::string_view s);
  [[nodiscard]] bool extendNamedReference(char ch);
  void resolveNamedReference(int next);
  void resolveNumericReference();

  // Steps shared by states that differ only in the state they go back to.
  [[nodiscard]] bool textLessThanSign(int c, State endTagOpen, State textState);
  [[nodiscard]] bool textEndTagName(int c, State textState);
  void textEndTagOpen(int c, State nameState, State textState);
  [[nodiscard]] const char* attributeValueQuoted(const char* p, const char* end, int c, char quote, State self);
  [[nodiscard]] bool doctypeIdentifierQuoted(int c, char quote, std::string& id, State after);
  [[nodiscard]] bool doctypeIdentifierStart(int c, bool isPublic, bool afterKeyword);
  [[nodiscard]] const char* scriptDataEscaped(const char* p, const char* end, int c, bool doubleEscaped, int dashes);
  [[nodiscard]] bool scriptDataDoubleEscapeBoundary(int c, State ifScript, State otherwise);

  HtmlTokenSink& sink_;
  bool wantsText_;
  const bool wantsComments_;
  const bool wantsDoctypes_;
  const bool onlyTagsRead_;
  const bool followRawTextElements_;
  bool cdataAllowed_ = false;
  bool finished_ = false;
  bool pendingCarriageReturn_ = false;  // a chunk ended in CR: a leading LF of the next one belongs to it
  State state_;
  State returnState_;

  // The tag being built. Attribute slots keep their capacity from tag to tag.
  std::string tagName_;
  bool isEndTag_ = false;
  bool selfClosing_ = false;
  std::vector<HtmlAttribute> attributes_;
  std::size_t attributeCount_ = 0;
  HtmlAttribute* attribute_ = nullptr;              // the attribute being built; null while skipping a value not kept
  std::unordered_set<std::string> attributeNames_;  // used only for tags with many attributes
  std::string lastStartTag_;
  // <svg> and <math> start tags not yet ended: inside them a self-closing start tag switches no state.
  std::size_t openForeignRoots_ = 0;
  // What the sink's AttributesRead() listed; empty when it reads every attribute.
  std::vector<AttributeRead> attributesRead_;
  // Each tag named there, with where its entries lie in attributesRead_.
  struct ReadTag {
    std::string Name;
    std::size_t First = 0, Count = 0;
  };
  std::vector<ReadTag> readTags_;
  // By first byte of a tag named there, a bit for each length such a name has (31: 31 or more).
  std::array<std::uint32_t, 256> readTagLengths_{};
  // The same for the tags that matter when only the tags read go to the sink:
  // those and the elements whose content is not markup.
  std::array<std::uint32_t, 256> notedTagLengths_{};

  std::string comment_;

  std::string doctypeName_, doctypePublicId_, doctypeSystemId_;
  bool hasDoctypeName_ = false, hasDoctypePublicId_ = false, hasDoctypeSystemId_ = false;
  bool forceQuirks_ = false;

  std::string temporaryBuffer_;
  std::string lookahead_;  // a keyword being matched across chunk boundaries ("DOCTYPE", "PUBLIC", ...)

  // Named character reference: the names starting with reference_ are
  // entities [referenceLow_, referenceHigh_); the longest full name seen so far
  // is matchedLength_ characters of reference_.
  std::string reference_;
  std::size_t referenceLow_ = 0, referenceHigh_ = 0;
  std::size_t matchedLength_ = 0, matchedEntity_ = 0;
  std::uint32_t referenceCode_ = 0;

  std::string normalized_;  // a chunk with its CR and CR LF turned into LF
};

}  // namespace qm
