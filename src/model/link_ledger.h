#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qm {

// The most references kept for one URL; the count goes on beyond them.
inline constexpr size_t kMaxReferencesPerURL = 100;

// A place that links to a URL: the page and the link's text there.
struct LinkReference {
  std::string SourceURL;
  std::string LinkText;
  bool operator==(const LinkReference&) const = default;
};

// The first references to a URL and how many there are in all.
struct ReferenceList {
  std::vector<LinkReference> References;
  int64_t Total = 0;
  bool operator==(const ReferenceList&) const = default;
};

// What a run learns of each URL beside its result: every (page, link text)
// pair that links to it, the first kMaxReferencesPerURL of them kept with the
// true count, and the first status of a redirect that its check followed.
// Pages and texts are kept once each however many links name them, so a site
// whose every URL has 100 references still fits in memory.
class LinkLedger {
 public:
  // Records that `page` links to `target` with `text`. The same pair again
  // from the same page, while that page's links are being recorded, counts once.
  void AddReference(const std::string& target, std::string_view page, std::string_view text);
  void SetRedirectStatus(const std::string& target, int64_t status);
  // Takes over a list stored by an earlier run, in place of what `target` has.
  void SetReferences(const std::string& target, const ReferenceList& list);

  [[nodiscard]] ReferenceList References(const std::string& target) const;
  [[nodiscard]] int64_t ReferenceTotal(const std::string& target) const;
  // The text of the first reference; empty when there is none.
  [[nodiscard]] std::string FirstLinkText(const std::string& target) const;
  // 0 when no redirect was followed.
  [[nodiscard]] int64_t RedirectStatus(const std::string& target) const;

 private:
  // Texts kept once each, named by their position.
  // Moved, never copied: its index views the texts it holds.
  class TextPool {
   public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;
    TextPool(TextPool&&) = default;
    TextPool& operator=(TextPool&&) = default;
    uint32_t Add(std::string_view text);
    [[nodiscard]] const std::string& At(uint32_t id) const { return texts_[id]; }

   private:
    std::deque<std::string> texts_;  // a deque: the views below stay valid as it grows
    std::unordered_map<std::string_view, uint32_t> ids_;
  };
  struct Entry {
    int64_t Total = 0;
    std::vector<std::pair<uint32_t, uint32_t>> First;  // page, text
  };

  TextPool pages_;
  TextPool texts_;
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_map<std::string, int64_t> redirects_;
  // The pairs recorded from the page whose links come in now.
  uint32_t currentPage_ = UINT32_MAX;
  std::unordered_set<std::string> currentPagePairs_;
};

}  // namespace qm
