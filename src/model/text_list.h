#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace qm {

// An ordered list of texts that remembers whether it was ever set: a list that
// was never set is written to JSON as null, a list set to no entries as [].
class TextList {
 public:
  TextList() = default;
  TextList(std::vector<std::string> items) : items_(std::move(items)), set_(true) {}  // NOLINT(implicit)
  TextList(std::initializer_list<std::string> items) : items_(items), set_(true) {}

  [[nodiscard]] bool IsSet() const { return set_; }
  [[nodiscard]] const std::vector<std::string>& Items() const { return items_; }
  [[nodiscard]] bool empty() const { return items_.empty(); }
  [[nodiscard]] size_t size() const { return items_.size(); }
  [[nodiscard]] const std::string& operator[](size_t i) const { return items_[i]; }
  [[nodiscard]] auto begin() const { return items_.begin(); }
  [[nodiscard]] auto end() const { return items_.end(); }

  void push_back(std::string item) {
    set_ = true;
    items_.push_back(std::move(item));
  }

  bool operator==(const TextList&) const = default;

 private:
  std::vector<std::string> items_;
  bool set_ = false;
};

}  // namespace qm
