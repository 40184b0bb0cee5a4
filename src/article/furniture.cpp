#include "article/furniture.h"

#include <algorithm>
#include <string_view>

#include "article/class_words.h"
#include "base/ascii.h"
#include "html/tag.h"

namespace article {

bool IsTypedField(const html::Node* node) {
  if (!node->IsElement() || node->ns() != html::Namespace::kHtml) return false;
  if (node->tag() == html::Tag::kTextarea) return true;
  if (node->tag() != html::Tag::kInput) return false;
  const std::string_view* type = node->attribute("type");
  if (type == nullptr) return true;
  static constexpr std::string_view kTyped[] = {"text", "email",  "search",  "tel",
                                                "url",  "number", "password"};
  for (const std::string_view t : kTyped) {
    if (base::EqualsIgnoringAsciiCase(*type, t)) return true;
  }
  return false;
}

namespace {

// Whether a segment of the link's path is "author" or "authors": the page
// of the one who wrote (the convention of blog and news systems).
bool PathNamesAuthor(std::string_view href) {
  // Most links name no author anywhere: one search tells.
  if (href.find("author") == std::string_view::npos) return false;
  href = href.substr(0, href.find_first_of("?#"));
  const size_t scheme = href.find("//");
  if (scheme != std::string_view::npos) {
    href.remove_prefix(scheme + 2);
    href.remove_prefix(std::min(href.find('/'), href.size()));  // the host
  }
  while (!href.empty()) {
    const size_t end = std::min(href.find('/'), href.size());
    const std::string_view segment = href.substr(0, end);
    if (segment == "author" || segment == "authors") return true;
    href.remove_prefix(std::min(end + 1, href.size()));
  }
  return false;
}

bool LinksToAuthor(const html::Node* a) {
  static constexpr std::string_view kAuthor[] = {"author"};
  for (const html::Attr& attr : a->attributes()) {
    if (attr.ns != html::AttrNamespace::kNone) continue;
    if (attr.name == "href" && PathNamesAuthor(attr.value)) return true;
    if (attr.name == "rel" && HasAnyWord(attr.value, kAuthor)) return true;
  }
  return false;
}

// Blocks climbed from a field or an author's link below them, each once.
class Climb {
 public:
  Climb(const std::vector<Entry>& entries, std::uint32_t root)
      : entries_(entries), root_(root), seen_(entries[root].end - root, false) {}
  // The blocks from the parent of `from` up, short of `root` and of one
  // climbed before; stops where `go_on` says false.
  template <typename F>
  void Up(std::uint32_t from, F go_on) {
    for (std::uint32_t i = entries_[from].parent; i != root_ && !seen_[i - root_];
         i = entries_[i].parent) {
      seen_[i - root_] = true;
      if (!go_on(i)) return;
    }
  }

 private:
  const std::vector<Entry>& entries_;
  std::uint32_t root_;
  std::vector<bool> seen_;
};

bool IsFormBox(const Entry& e) {
  return IsBlock(e.node) && e.chars < kMaxFormBoxChars && !ReadsAsProse(e);
}

// Sets `holds` (indexed from `root`) for each h1 inside `root` and the
// entries around it; each entry once.
void MarkHeadlineHolders(const std::vector<Entry>& entries, std::uint32_t root,
                         std::vector<bool>& holds) {
  for (std::uint32_t h = root + 1; h < entries[root].end; ++h) {
    if (!entries[h].node->Is(html::Tag::kH1)) continue;
    for (std::uint32_t i = h; i != root && !holds[i - root]; i = entries[i].parent) {
      holds[i - root] = true;
    }
  }
}

}  // namespace

std::vector<bool> FindFurniture(const std::vector<Entry>& entries,
                                const std::vector<std::uint32_t>& fields, std::uint32_t root) {
  const std::uint32_t end = entries[root].end;
  std::vector<bool> furniture(end - root, false);
  Climb from_fields(entries, root);
  for (const std::uint32_t field : fields) {
    if (field <= root || field >= end) continue;
    furniture[field - root] = IsFormBox(entries[field]);
    from_fields.Up(field, [&](std::uint32_t i) {
      furniture[i - root] = IsFormBox(entries[i]);
      return true;
    });
  }
  // The headline and what holds it are the article's, bylines or not.
  std::vector<bool> holds_headline(end - root, false);
  bool headline_marked = false;
  Climb from_links(entries, root);
  for (std::uint32_t a = root + 1; a < end; ++a) {
    if (!entries[a].node->Is(html::Tag::kA) || !LinksToAuthor(entries[a].node)) continue;
    if (!headline_marked) {
      MarkHeadlineHolders(entries, root, holds_headline);
      headline_marked = true;
    }
    from_links.Up(a, [&](std::uint32_t i) {
      const Entry& e = entries[i];
      if (e.chars >= kMaxAuthorBoxChars) return false;
      furniture[i - root] =
          IsBlock(e.node) && !e.node->Is(html::Tag::kP) && !holds_headline[i - root];
      return true;
    });
  }
  return furniture;
}

}  // namespace article
