#include "normalizer/url_scope.h"

#include "base/text.h"
#include "normalizer/percent_encoding.h"

namespace qm {

ports::TargetURL targetURLOf(std::string text, const ports::TargetURL::Layout& layout) {
  const std::string_view path =
      std::string_view(text).substr(layout.AuthorityEnd, layout.PathEnd - layout.AuthorityEnd);
  std::string decoded = path.find('%') == std::string_view::npos ? std::string() : percentDecode(path);
  return {std::move(text), layout, std::move(decoded)};
}

ports::TargetURL targetURLOf(const URL& url) {
  ports::TargetURL::Layout layout;
  std::string text = serialize(url, layout);
  return targetURLOf(std::move(text), layout);
}

Result<ports::TargetURL> parseTargetURL(std::string_view text) {
  Result<URL> parsed = parseURLReference(text);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->HasAuthority) return std::unexpected(missingHost());
  removeDotSegments(parsed->Path);
  return targetURLOf(*parsed);
}

std::optional<std::string> resolveRedirect(std::string_view base, std::string_view location) {
  Result<URL> from = parseURLReference(base);
  if (!from || from->Scheme.empty() || !from->HasAuthority) return std::nullopt;
  std::string scratch;
  ReferenceParts parts = splitReference(location, scratch);
  // A web scheme equal to the base's without "//" ("http:/page", "http:page")
  // starts a relative reference, as browsers read it.
  if (parts.Web && !parts.HasAuthority && equalsIgnoringAsciiCase(parts.Scheme, from->Scheme)) {
    parts.Scheme = {};
    parts.Web = false;
  }
  Result<URL> reference = parseReferenceParts(parts);
  if (!reference) return std::nullopt;
  URL target = resolveReference(*from, std::move(*reference));
  if (!target.HasAuthority || target.Host.empty()) return std::nullopt;
  return serialize(target);
}

}  // namespace qm
