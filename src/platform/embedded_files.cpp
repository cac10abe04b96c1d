/*
 * Finds files embedded in the program by their request path and names media types from file
 * extensions. findEmbeddedFile drops the query and fragment, maps "/" to index.html and
 * binary-searches embeddedFiles(), which must be sorted by Path. mediaTypeFor and contentTypeFor
 * share the typeFor table; contentTypeFor adds a UTF-8 charset for text types.
 */
#include "platform/embedded_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace qm {
namespace {

// Text marks the types that get "; charset=utf-8" in contentTypeFor.
struct TypeByExtension {
  std::string_view Extension;
  std::string_view MediaType;
  bool Text;
};

// Extensions are stored in lowercase with their dot, because typeFor compares the lowercased
// suffix that starts at the last dot. The search is linear.
constexpr std::array kTypes{
    TypeByExtension{".html", "text/html", true},        TypeByExtension{".js", "text/javascript", true},
    TypeByExtension{".mjs", "text/javascript", true},   TypeByExtension{".css", "text/css", true},
    TypeByExtension{".json", "application/json", true}, TypeByExtension{".map", "application/json", true},
    TypeByExtension{".txt", "text/plain", true},        TypeByExtension{".svg", "image/svg+xml", true},
    TypeByExtension{".png", "image/png", false},        TypeByExtension{".jpg", "image/jpeg", false},
    TypeByExtension{".jpeg", "image/jpeg", false},      TypeByExtension{".gif", "image/gif", false},
    TypeByExtension{".webp", "image/webp", false},      TypeByExtension{".ico", "image/x-icon", false},
    TypeByExtension{".woff", "font/woff", false},       TypeByExtension{".woff2", "font/woff2", false},
    TypeByExtension{".ttf", "font/ttf", false},         TypeByExtension{".wasm", "application/wasm", false},
};

// Only the last path segment is examined. In "assets.d/README", the name "README" has no dot, so
// the result is nullptr; looking at the whole path would have found ".d/README".
const TypeByExtension* typeFor(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  // "index.CSS" becomes ".css" here, which matches the table.
  std::string extension(name.substr(dot));
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto found = std::ranges::find(kTypes, std::string_view(extension), &TypeByExtension::Extension);
  return found == kTypes.end() ? nullptr : &*found;
}

}  // namespace

const EmbeddedFile* findEmbeddedFile(std::string_view requestPath) {
  // find_first_of gives npos when there is no '?' or '#', and substr then keeps the whole path.
  // For example, "/a.js?v=2#top" becomes "/a.js".
  requestPath = requestPath.substr(0, requestPath.find_first_of("?#"));
  // A path without a leading slash, including the empty one, finds nothing.
  if (!requestPath.starts_with('/')) return nullptr;
  requestPath.remove_prefix(1);
  // Only the first slash is removed, so "//index.html" looks up "/index.html" and misses.
  if (requestPath.empty()) requestPath = "index.html";
  auto files = embeddedFiles();
  // lower_bound relies on the Path order. The exact comparison that follows rejects the nearest
  // larger entry.
  auto found = std::ranges::lower_bound(files, requestPath, {}, &EmbeddedFile::Path);
  if (found == files.end() || found->Path != requestPath) return nullptr;
  return &*found;
}

std::string_view mediaTypeFor(std::string_view path) {
  const TypeByExtension* type = typeFor(path);
  // Paths with unknown or missing extensions are served as octet-stream.
  return type ? type->MediaType : "application/octet-stream";
}

std::string contentTypeFor(std::string_view path) {
  const TypeByExtension* type = typeFor(path);
  if (!type) return "application/octet-stream";
  std::string value(type->MediaType);
  if (type->Text) value += "; charset=utf-8";
  return value;
}

}  // namespace qm
