/*
 * Turns a profile's configured output folder and name into report file paths. expandDir resolves
 * the folder through the platform's homeFolder and downloadsFolder, and joinClean does the lexical
 * joining for it and for placeUnderFreeName. sanitizeFilename shortens and cleans the profile
 * name. placeUnderFreeName offers numbered names in turn to a caller's PlaceAt until one is
 * placed.
 */
#include "report/report_paths.h"

#include <cstddef>
#include <filesystem>

#include "base/path_text.h"
#include "report/user_folders.h"

namespace qm::report {

std::string joinClean(std::string_view base, std::string_view rest) {
  // Joined as text: a rest that starts with "/" stays below the base.
  std::string text = base.empty() ? std::string(rest) : std::string(base) + "/" + std::string(rest);
  std::filesystem::path joined = pathFromUtf8(text).lexically_normal();
  std::string cleaned = utf8FromPath(joined);
  auto separator = [](char c) {
    return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator);
  };
  // lexically_normal keeps a trailing separator, so "a//b/./c/../d/" becomes "a/b/d/". That
  // separator is dropped unless the path is a root such as "/", which must keep it.
  if (cleaned.size() > 1 && separator(cleaned.back()) && joined != joined.root_path()) cleaned.pop_back();
  // Joining two empty parts gives "", which is answered as ".".
  return cleaned.empty() ? "." : cleaned;
}

Result<std::string> expandDir(std::string_view configured) {
  if (configured.empty()) return downloadsFolder();
  if (!configured.starts_with("~/")) return std::string(configured);
  auto home = homeFolder();
  if (!home) return home;
  return joinClean(*home, configured.substr(2));
}

std::string sanitizeFilename(std::string_view name) {
  if (name.size() > kMaxNameBytes) {
    size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    name = name.substr(0, cut);
  }
  std::string safe(name);
  for (char& c : safe) {
    if (std::string_view("/\\:*?\"<>| ").find(c) != std::string_view::npos) c = '_';
  }
  return safe;
}

Result<std::string> placeUnderFreeName(const std::string& dir, std::string_view name, std::string_view ext,
                                       const PlaceAt& place, int maxNumbered) {
  const std::string first = joinClean(dir, std::string(name) + std::string(ext));
  for (int n = 0; n <= maxNumbered; ++n) {
    std::string path =
        n == 0 ? first : joinClean(dir, std::string(name) + "(" + std::to_string(n) + ")" + std::string(ext));
    auto placed = place(path);
    if (!placed) return std::unexpected(placed.error());
    // False means the name was taken, so the next number is tried.
    if (*placed) return path;
  }
  // The error names the first, unnumbered path, not the last one tried.
  return std::unexpected(Error("空いているファイル名が見つかりません: " + first));
}

}  // namespace qm::report
