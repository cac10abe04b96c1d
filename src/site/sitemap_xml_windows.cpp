// Sitemaps' XML on XmlLite, the system's pull parser. MinGW-w64 has its header
// but no import library, so xmllite.dll is loaded when first needed.
#include <windows.h>
// After windows.h.
#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <cstdio>
#include <mutex>
#include <set>

#include "base/utf8.h"
#include "site/sitemap_builder.h"
#include "site/sitemap_reader.h"

namespace qm {
namespace {

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateReader createReaderFunction() {
  static CreateReader create = [] {
    HMODULE library = ::LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) return CreateReader{};
    return reinterpret_cast<CreateReader>(reinterpret_cast<void*>(::GetProcAddress(library, "CreateXmlReader")));
  }();
  return create;
}

// A COM pointer released when it goes.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T* operator->() const { return pointer_; }
  [[nodiscard]] T* Get() const { return pointer_; }
  T** Out() { return &pointer_; }

 private:
  T* pointer_ = nullptr;
};

std::string utf8(const wchar_t* text, UINT length) {
  return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

std::string describe(HRESULT result) {
  switch (static_cast<unsigned long>(result)) {
    case WC_E_DTDPROHIBITED: return "a document type declaration is not allowed";
    case WC_E_UNDECLAREDENTITY: return "undefined entity";
    case MX_E_INPUTEND: return "the document ends early";
    case MX_E_ENCODING:
    case XML_E_INVALIDENCODING: return "unreadable character encoding";
    default: break;
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string("malformed XML (XmlLite error ") + code + ")";
}

// Either the document, or why XmlLite stopped and whether a prefix was undeclared.
struct Parsed {
  Result<SitemapDocument> Document;
  bool UndeclaredPrefix = false;
};

Parsed parseOnce(std::string_view bytes) {
  auto fail = [](std::string why) { return Parsed{.Document = std::unexpected(Error(std::move(why)))}; };
  CreateReader create = createReaderFunction();
  if (create == nullptr) return fail("cannot load the XML parser (xmllite.dll)");
  Com<IStream> stream;
  *stream.Out() = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  Com<IXmlReader> reader;
  if (stream.Get() == nullptr ||
      FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.Out()), nullptr)) ||
      FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
      FAILED(reader->SetInput(stream.Get()))) {
    return fail("cannot create an XML parser");
  }
  SitemapBuilder builder;
  bool rootSeen = false;
  int open = 0;  // elements not yet closed
  XmlNodeType node = XmlNodeType_None;
  HRESULT result = S_OK;
  while (!builder.Failed() && (result = reader->Read(&node)) == S_OK) {
    const wchar_t* text = nullptr;
    UINT length = 0;
    switch (node) {
      case XmlNodeType_Element:
        if (FAILED(reader->GetLocalName(&text, &length))) return fail("cannot read an element name");
        builder.StartElement(utf8(text, length));
        rootSeen = true;
        // An empty element has no end of its own.
        if (reader->IsEmptyElement()) {
          builder.EndElement();
        } else {
          ++open;
        }
        break;
      case XmlNodeType_EndElement:
        builder.EndElement();
        --open;
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Whitespace:
        if (FAILED(reader->GetValue(&text, &length))) return fail("cannot read a text");
        builder.Characters(utf8(text, length));
        break;
      default: break;
    }
  }
  if (FAILED(result)) {
    UINT line = 0;
    reader->GetLineNumber(&line);
    Parsed parsed = fail("line " + std::to_string(line) + ": " + describe(result));
    parsed.UndeclaredPrefix = static_cast<unsigned long>(result) == NC_E_UNDECLAREDPREFIX;
    return parsed;
  }
  // Wine's XmlLite lets a document without a root element, or with one left open, end without an error.
  if (!rootSeen) builder.Fail("no root element");
  if (open > 0) builder.Fail("the document ends early");
  return Parsed{.Document = builder.Take()};
}

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// The prefixes of the element and attribute names in the document's tags that
// no "xmlns:" attribute anywhere declares.
std::set<std::string> undeclaredPrefixes(std::string_view bytes) {
  std::set<std::string> used;
  size_t at = 0;
  while ((at = bytes.find('<', at)) != std::string_view::npos) {
    size_t end = bytes.find('>', at);
    if (end == std::string_view::npos) break;
    std::string_view tag = bytes.substr(at + 1, end - at - 1);
    at = end;
    if (tag.empty() || tag[0] == '!' || tag[0] == '?') continue;
    if (tag[0] == '/') tag.remove_prefix(1);
    // Every name in the tag: the element's, then the attributes' (values skipped).
    for (size_t i = 0; i < tag.size();) {
      if (tag[i] == '"' || tag[i] == '\'') {
        size_t close = tag.find(tag[i], i + 1);
        i = close == std::string_view::npos ? tag.size() : close + 1;
        continue;
      }
      size_t start = i;
      while (i < tag.size() && isNameCharacter(tag[i])) ++i;
      if (i == start) {
        ++i;
        continue;
      }
      std::string_view name = tag.substr(start, i - start);
      size_t colon = name.find(':');
      if (colon != std::string_view::npos && colon > 0) used.emplace(name.substr(0, colon));
    }
  }
  std::set<std::string> undeclared;
  for (const std::string& prefix : used) {
    if (prefix != "xml" && prefix != "xmlns" && bytes.find("xmlns:" + prefix) == std::string_view::npos) {
      undeclared.insert(prefix);
    }
  }
  return undeclared;
}

// The document with a namespace of its own declared on the root element for
// each prefix in `prefixes`; the document as it is when it has no root tag.
std::string declaringPrefixes(std::string_view bytes, const std::set<std::string>& prefixes) {
  size_t at = 0;
  while ((at = bytes.find('<', at)) != std::string_view::npos) {
    if (bytes.substr(at).starts_with("<?")) {
      at = bytes.find("?>", at);
    } else if (bytes.substr(at).starts_with("<!--")) {
      at = bytes.find("-->", at);
    } else if (bytes.substr(at).starts_with("<!")) {
      ++at;
    } else {
      break;
    }
    if (at == std::string_view::npos) break;
  }
  if (at == std::string_view::npos) return std::string(bytes);
  size_t nameEnd = at + 1;
  while (nameEnd < bytes.size() && isNameCharacter(bytes[nameEnd])) ++nameEnd;
  std::string declarations;
  for (const std::string& prefix : prefixes) declarations += " xmlns:" + prefix + "=\"urn:undeclared:" + prefix + "\"";
  std::string declared(bytes.substr(0, nameEnd));
  declared += declarations;
  declared += bytes.substr(nameEnd);
  return declared;
}

}  // namespace

Result<SitemapDocument> parseSitemapBytes(std::string_view bytes) {
  if (bytes.empty()) return std::unexpected(Error("empty document"));
  Parsed parsed = parseOnce(bytes);
  if (!parsed.UndeclaredPrefix) return std::move(parsed.Document);
  // Elements bind by local name whatever their namespace, so an undeclared
  // prefix (generators forget xmlns:image) must not spoil the document: XmlLite
  // insists on declarations, so the document is read once more with them added.
  std::set<std::string> prefixes = undeclaredPrefixes(bytes);
  if (prefixes.empty()) return std::move(parsed.Document);
  return std::move(parseOnce(declaringPrefixes(bytes, prefixes)).Document);
}

}  // namespace qm
