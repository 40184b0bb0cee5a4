/*
 * Keeps the list as two parallel vectors, nodes and their shape hashes, plus a count per tag and a
 * flag on each listed node. Adding, replacing or removing an element has to keep all four in step.
 * The count and the flag let a search for something absent end without a scan. Searches run from
 * the back, and those by tag or shape stop at the first null entry, a marker.
 */
#include "html/active_formatting.h"

#include <algorithm>

namespace html {

bool SameElementShape(const Node* a, const Node* b) {
  if (a->tag() != b->tag() || a->ns() != b->ns() || a->name() != b->name()) return false;
  std::span<const Attr> x = a->attributes();
  std::span<const Attr> y = b->attributes();
  if (x.size() != y.size()) return false;
  auto same = [](const Attr& p, const Attr& q) {
    return p.ns == q.ns && p.name == q.name && p.value == q.value;
  };
  // One direction is enough: the counts are equal, and a tag keeps no two attributes of the same
  // name.
  if (x.size() <= 8) {
    for (const Attr& p : x) {
      if (std::none_of(y.begin(), y.end(), [&](const Attr& q) { return same(p, q); })) return false;
    }
    return true;
  }
  // Many attributes: compare sorted copies instead of every pair.
  auto by_name = [](const Attr& p, const Attr& q) {
    return p.ns != q.ns ? p.ns < q.ns : p.name < q.name;
  };
  std::vector<Attr> sx(x.begin(), x.end()), sy(y.begin(), y.end());
  std::sort(sx.begin(), sx.end(), by_name);
  std::sort(sy.begin(), sy.end(), by_name);
  return std::equal(sx.begin(), sx.end(), sy.begin(), same);
}

namespace {

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

std::uint64_t HashText(std::string_view text) {
  std::uint64_t h = 1469598103934665603ULL;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return h;
}

// Equal for elements that SameElementShape() calls the same; attribute order
// does not matter.
std::uint64_t ShapeHash(const Node* e) {
  std::uint64_t h = Mix(HashText(e->name()) + static_cast<std::uint64_t>(e->ns()));
  for (const Attr& a : e->attributes()) {
    // A sum is the same in any order; chaining the hashes would tie the result to attribute order.
    h += Mix(HashText(a.name) * 31 + HashText(a.value) + static_cast<std::uint64_t>(a.ns));
  }
  return h | 1;  // never 0, the markers' value
}

}  // namespace

void ActiveFormatting::Push(Node* element) {
  // Three entries of the tag must be in the list before the clause can
  // apply; until then no shape is worked out (0 stands for "not yet").
  std::uint64_t shape = 0;
  if (per_tag_[static_cast<std::size_t>(element->tag())] >= 3) {
    shape = ShapeHash(element);
    std::size_t matches = 0;
    std::size_t earliest = kNotFound;
    for (std::size_t i = entries_.size(); i-- > 0;) {
      const Node* entry = entries_[i];
      if (entry == nullptr) break;
      if (shapes_[i] == 0) shapes_[i] = ShapeHash(entry);
      // Unequal hashes rule a match out; equal ones can collide, so the full comparison decides.
      if (shapes_[i] == shape && SameElementShape(entry, element)) {
        ++matches;
        earliest = i;
      }
    }
    // Going backwards leaves the lowest index in earliest: matches at 5, 3 and 2 remove entry 2.
    if (matches >= 3) RemoveAt(earliest);
  }
  entries_.push_back(element);
  shapes_.push_back(shape);
  Count(element, 1);
  element->in_formatting_list_ = true;
}

// Later indices drop by one, so a caller holding one has to adjust it. Markers have no flag or
// count to undo.
void ActiveFormatting::RemoveAt(std::size_t i) {
  if (entries_[i]) {
    entries_[i]->in_formatting_list_ = false;
    Count(entries_[i], -1);
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  shapes_.erase(shapes_.begin() + static_cast<std::ptrdiff_t>(i));
}

void ActiveFormatting::Replace(std::size_t i, Node* element) {
  if (entries_[i]) {
    entries_[i]->in_formatting_list_ = false;
    Count(entries_[i], -1);
  }
  Count(element, 1);
  entries_[i] = element;
  // The old hash no longer applies; 0 makes the next scan in Push work it out again.
  shapes_[i] = 0;
  element->in_formatting_list_ = true;
}

std::size_t ActiveFormatting::Remove(const Node* element) {
  std::size_t i = IndexOf(element);
  if (i != kNotFound) RemoveAt(i);
  return i;
}

void ActiveFormatting::InsertAt(std::size_t i, Node* element) {
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i), element);
  shapes_.insert(shapes_.begin() + static_cast<std::ptrdiff_t>(i), 0);
  Count(element, 1);
  element->in_formatting_list_ = true;
}

std::size_t ActiveFormatting::IndexOf(const Node* element) const {
  // The null test comes first because the flag is read through the pointer, and null would match a
  // marker.
  if (element == nullptr || !element->in_formatting_list_) return kNotFound;
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i] == element) return i;
  }
  return kNotFound;
}

Node* ActiveFormatting::LastAfterMarker(Tag tag) const {
  if (per_tag_[static_cast<std::size_t>(tag)] == 0) return nullptr;
  for (std::size_t i = entries_.size(); i-- > 0;) {
    Node* entry = entries_[i];
    // A nonzero count may come from entries before the marker, so the scan can still end with
    // nothing.
    if (entry == nullptr) return nullptr;
    if (entry->Is(tag)) return entry;
  }
  return nullptr;
}

// Takes the marker itself off too; with no marker the list ends up empty.
void ActiveFormatting::ClearToLastMarker() {
  while (!entries_.empty()) {
    Node* last = entries_.back();
    entries_.pop_back();
    shapes_.pop_back();
    if (last) {
      last->in_formatting_list_ = false;
      Count(last, -1);
    }
    bool marker = last == nullptr;
    if (marker) return;
  }
}

}  // namespace html
