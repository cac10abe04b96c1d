#include "normalizer/url_scope.h"

#include "base/text.h"
#include "normalizer/percent_encoding.h"

namespace qm {

ports::TargetURL targetURLOf(const URL& url, std::string text) {
  ports::TargetURL target{.Text = std::move(text),
                          .Origin = url.Origin(),
                          .HostName = toLowerAscii(url.HostName()),
                          .Path = url.Path,
                          .DecodedPath = percentDecode(url.Path)};
  return target;
}

Result<ports::TargetURL> parseTargetURL(std::string_view text) {
  Result<URL> parsed = parseURLReference(text);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->HasAuthority) return std::unexpected(Error("missing host"));
  removeDotSegments(parsed->Path);
  return targetURLOf(*parsed, std::string(text));
}

std::optional<std::string> resolveRedirect(std::string_view base, std::string_view location) {
  Result<URL> from = parseURLReference(base);
  Result<URL> reference = parseURLReference(location);
  if (!from || !reference || from->Scheme.empty() || !from->HasAuthority) return std::nullopt;
  URL target = resolveReference(*from, std::move(*reference));
  if (!target.HasAuthority || target.Host.empty()) return std::nullopt;
  return serialize(target);
}

}  // namespace qm
