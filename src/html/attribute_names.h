// The duplicate-attribute rule, which every path of the tokenizer that reads
// a tag follows: when an attribute's name is complete and equals the name of
// an attribute already kept on the same tag, the new attribute is dropped
// (a duplicate-attribute parse error, which the tokenizer does not report).
#ifndef NEWSBRIEF_HTML_ATTRIBUTE_NAMES_H_
#define NEWSBRIEF_HTML_ATTRIBUTE_NAMES_H_

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace html {

// The names kept on the tag being read, seen through the reader's own
// storage: `name_of(i)` gives the i-th kept name.
class KeptAttributeNames {
 public:
  // Up to this many names a scan of the kept ones is cheapest; past it a
  // hash index keeps a tag with hundreds of thousands of attributes linear.
  static constexpr size_t kLinearScan = 16;

  void Clear() {
    if (count_ >= kLinearScan) slots_.clear();
    count_ = 0;
  }

  size_t size() const { return count_; }

  // Whether the attribute named `name` is kept: true (and it counts as kept
  // from now on) unless an earlier kept attribute has that name.
  template <typename NameOf>
  bool Keep(std::string_view name, const NameOf& name_of) {
    const size_t count = count_;
    if (count < kLinearScan) {
      for (size_t i = 0; i < count; ++i) {
        if (name_of(i) == name) return false;
      }
      count_ = count + 1;
      return true;
    }
    if (slots_.empty()) Rebuild(name_of);
    const size_t hash = std::hash<std::string_view>{}(name);
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    for (; slots_[at].entry != 0; at = (at + 1) & mask) {
      if (slots_[at].hash == hash && name_of(slots_[at].entry - 1) == name) return false;
    }
    slots_[at] = Slot{hash, count_ + 1};
    ++count_;
    if (count_ * 4 > slots_.size() * 3) Rebuild(name_of);
    return true;
  }

 private:
  struct Slot {
    size_t hash;
    size_t entry;  // the name's index + 1; 0 marks a free slot
  };

  // Indexes every kept name in a table at most half full (lookups keep it
  // at most three quarters full).
  template <typename NameOf>
  void Rebuild(const NameOf& name_of) {
    size_t capacity = 4 * kLinearScan;
    while (capacity < 2 * count_) capacity *= 2;
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(capacity, Slot{0, 0});
    const size_t mask = capacity - 1;
    auto place = [&](size_t hash, size_t entry) {
      size_t at = hash & mask;
      while (slots_[at].entry != 0) at = (at + 1) & mask;
      slots_[at] = Slot{hash, entry};
    };
    if (old.empty()) {
      for (size_t i = 0; i < count_; ++i) place(std::hash<std::string_view>{}(name_of(i)), i + 1);
    } else {
      for (const Slot& s : old) {
        if (s.entry != 0) place(s.hash, s.entry);
      }
    }
  }

  size_t count_ = 0;
  std::vector<Slot> slots_;
};

}  // namespace html

#endif  // NEWSBRIEF_HTML_ATTRIBUTE_NAMES_H_
