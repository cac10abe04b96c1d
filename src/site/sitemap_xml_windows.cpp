// Sitemaps' XML on XmlLite, the system's pull parser. MinGW-w64 has its header
// but no import library, so xmllite.dll is loaded when first needed.
#include <windows.h>
// After windows.h.
#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <cstdio>
#include <mutex>
#include <optional>

#include "base/utf8.h"
#include "site/sitemap_builder.h"
#include "site/sitemap_reader.h"
#include "site/xml_prefixes.h"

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

}  // namespace

Result<SitemapDocument> parseSitemapBytes(std::string_view bytes) {
  if (bytes.empty()) return std::unexpected(Error("empty document"));
  Parsed parsed = parseOnce(bytes);
  if (!parsed.UndeclaredPrefix) return std::move(parsed.Document);
  // Elements bind by local name whatever their namespace, so an undeclared
  // prefix (generators forget xmlns:image) must not spoil the document: XmlLite
  // insists on declarations, so the document is read once more with them added.
  std::optional<std::string> declared = withUndeclaredPrefixesDeclared(bytes);
  if (!declared) return std::move(parsed.Document);
  return std::move(parseOnce(*declared).Document);
}

}  // namespace qm
