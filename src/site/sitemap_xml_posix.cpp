// Sitemaps' XML on libxml2, streamed through its SAX interface.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "site/sitemap_builder.h"
#include "site/sitemap_reader.h"

namespace qm {
namespace {

// The builder and the parser that feeds it.
struct SitemapSax {
  xmlParserCtxtPtr Context = nullptr;
  SitemapBuilder Builder;

  void Fail(std::string message) {
    Builder.Fail(std::move(message));
    xmlStopParser(Context);
  }
};

SitemapSax& state(void* user) { return *static_cast<SitemapSax*>(user); }

std::string_view text(const xmlChar* chars) { return reinterpret_cast<const char*>(chars); }

void onStartElement(void* user, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
                    int, const xmlChar**) {
  SitemapSax& sax = state(user);
  sax.Builder.StartElement(text(localName));
  if (sax.Builder.Failed()) xmlStopParser(sax.Context);
}

void onEndElement(void* user, const xmlChar*, const xmlChar*, const xmlChar*) { state(user).Builder.EndElement(); }

void onCharacters(void* user, const xmlChar* chars, int length) {
  state(user).Builder.Characters(std::string_view(reinterpret_cast<const char*>(chars), static_cast<size_t>(length)));
}

// Only the predefined entities exist; the document's own declarations are never recorded.
xmlEntityPtr onGetEntity(void*, const xmlChar* name) { return xmlGetPredefinedEntity(name); }

void onReference(void* user, const xmlChar* name) {
  state(user).Fail("undefined entity &" + std::string(text(name)) + ";");
}

void onError(void* user, xmlErrorPtr error) {
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  // Elements bind by local name whatever their namespace, so an undeclared
  // prefix (generators forget xmlns:image) does not spoil the document.
  if (error->domain == XML_FROM_NAMESPACE) return;
  std::string message = error->message != nullptr ? std::string(trimSpace(error->message)) : "malformed XML";
  if (error->line > 0) message = "line " + std::to_string(error->line) + ": " + message;
  state(user).Fail(std::move(message));
}

xmlSAXHandler sitemapHandler() {
  xmlSAXHandler handler{};
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = onStartElement;
  handler.endElementNs = onEndElement;
  handler.characters = onCharacters;
  handler.ignorableWhitespace = onCharacters;
  handler.cdataBlock = onCharacters;
  handler.getEntity = onGetEntity;
  handler.reference = onReference;
  handler.serror = onError;
  // No internalSubset, externalSubset, entityDecl or resolveEntity: nothing of
  // a DTD is stored or loaded.
  return handler;
}

struct ParserDeleter {
  void operator()(xmlParserCtxtPtr context) const {
    // The parser keeps entity declarations in a document of its own even in SAX mode (never consulted here).
    if (context->myDoc != nullptr) xmlFreeDoc(context->myDoc);
    xmlFreeParserCtxt(context);
  }
};

}  // namespace

Result<SitemapDocument> parseSitemapBytes(std::string_view bytes) {
  if (bytes.empty()) return std::unexpected(Error("empty document"));
  static std::once_flag initOnce;
  std::call_once(initOnce, [] { xmlInitParser(); });

  xmlSAXHandler handler = sitemapHandler();
  SitemapSax sax;
  std::unique_ptr<xmlParserCtxt, ParserDeleter> context(xmlCreatePushParserCtxt(&handler, &sax, nullptr, 0, nullptr));
  if (!context) return std::unexpected(Error("cannot create an XML parser"));
  sax.Context = context.get();
  xmlCtxtUseOptions(context.get(), XML_PARSE_NONET);

  constexpr size_t kChunk = 1 << 16;
  do {
    size_t size = std::min(kChunk, bytes.size());
    bool last = size == bytes.size();
    xmlParseChunk(context.get(), bytes.data(), static_cast<int>(size), last ? 1 : 0);
    bytes.remove_prefix(size);
    if (last) break;
  } while (!sax.Builder.Failed());

  if (!sax.Builder.Failed() && !context->wellFormed) sax.Builder.Fail("malformed XML");
  return sax.Builder.Take();
}

}  // namespace qm
