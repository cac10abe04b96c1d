/*
 * Keeps, per target URL, a count of distinct (page, text) pairs that link to it and the first
 * kMaxReferencesPerURL of them as index pairs into two text pools, plus a map of redirect
 * statuses. AddReference drops duplicates only among calls for the same page made one after
 * another: a change of page resets the set of pairs seen, so a page whose links arrive again later
 * counts them again. SetReferences replaces a target's stored list, and the readers answer 0 or
 * empty for a target never recorded.
 */
#include "model/link_ledger.h"

namespace qm {

// The id is the text's position in the deque; the map's key views the pool's own copy, not the
// argument, which may not live on.
uint32_t LinkLedger::TextPool::Add(std::string_view text) {
  if (auto found = ids_.find(text); found != ids_.end()) return found->second;
  auto id = static_cast<uint32_t>(texts_.size());
  const std::string& kept = texts_.emplace_back(text);
  ids_.emplace(kept, id);
  return id;
}

void LinkLedger::AddReference(const std::string& target, std::string_view page, std::string_view text) {
  const uint32_t pageId = pages_.Add(page);
  // currentPage_ starts at UINT32_MAX, which no id reaches in practice, so the first call always
  // resets the set.
  if (pageId != currentPage_) {
    currentPage_ = pageId;
    currentPagePairs_.clear();
  }
  std::string pair = target;
  // The NUL separator keeps ("a", "bc") and ("ab", "c") as different pairs.
  pair += '\0';
  pair += text;
  // A duplicate returns before entries_ is touched, so Total counts distinct pairs only.
  if (!currentPagePairs_.insert(std::move(pair)).second) return;
  Entry& entry = entries_[target];
  ++entry.Total;
  // Total keeps counting past the cap: 150 distinct pairs leave Total 150 and 100 stored
  // references.
  if (entry.First.size() < kMaxReferencesPerURL) entry.First.emplace_back(pageId, texts_.Add(text));
}

void LinkLedger::SetReferences(const std::string& target, const ReferenceList& list) {
  Entry& entry = entries_[target];
  // Total is taken from the list as given, even when it exceeds what is kept.
  entry.Total = list.Total;
  entry.First.clear();
  for (const LinkReference& reference : list.References) {
    if (entry.First.size() == kMaxReferencesPerURL) break;
    entry.First.emplace_back(pages_.Add(reference.SourceURL), texts_.Add(reference.LinkText));
  }
}

void LinkLedger::SetRedirectStatus(const std::string& target, int64_t status) {
  // A status of 0 is never stored, so RedirectStatus's 0 always means no redirect was recorded.
  if (status != 0) redirects_[target] = status;
}

ReferenceList LinkLedger::References(const std::string& target) const {
  ReferenceList list;
  auto found = entries_.find(target);
  if (found == entries_.end()) return list;
  list.Total = found->second.Total;
  list.References.reserve(found->second.First.size());
  for (auto [page, text] : found->second.First) list.References.push_back({pages_.At(page), texts_.At(text)});
  return list;
}

int64_t LinkLedger::ReferenceTotal(const std::string& target) const {
  auto found = entries_.find(target);
  return found == entries_.end() ? 0 : found->second.Total;
}

std::string LinkLedger::FirstLinkText(const std::string& target) const {
  auto found = entries_.find(target);
  if (found == entries_.end() || found->second.First.empty()) return {};
  return texts_.At(found->second.First.front().second);
}

int64_t LinkLedger::RedirectStatus(const std::string& target) const {
  auto found = redirects_.find(target);
  return found == redirects_.end() ? 0 : found->second;
}

}  // namespace qm
