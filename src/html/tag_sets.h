// The element categories that the tree-construction rules ask about, declared
// once as data: "special", "formatting", the scope boundaries, the elements
// whose end tags are implied.
#ifndef NEWSBRIEF_HTML_TAG_SETS_H_
#define NEWSBRIEF_HTML_TAG_SETS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "html/document.h"
#include "html/tag.h"
#include "html/token.h"

namespace html {

enum class Scope : std::uint8_t { kDefault, kListItem, kButton, kTable };

// What the stack of open elements notes about an element, in one look-up:
// bit N (N < 4) is set when `element` is a boundary of Scope(N) (default,
// list item, button, table), and the bits below as named.
inline constexpr std::uint8_t kRoleSpecial = 1 << 4;       // IsSpecial()
inline constexpr std::uint8_t kRoleListItemStop = 1 << 5;  // special, not address, div or p
inline constexpr std::uint8_t kRoleByName = 1 << 6;        // foreign, or HTML with kUnknown

// The category table behind the functions below, built at compile time.
namespace tag_sets_internal {

enum Category : std::uint16_t {
  kSpecial = 1 << 0,
  kDefaultScope = 1 << 2,  // also ends list-item and button scope
  kListItemScope = 1 << 3,
  kButtonScope = 1 << 4,
  kTableScope = 1 << 5,
  kImpliedEnd = 1 << 6,
  kImpliedEndThorough = 1 << 7,  // only in the thorough variant
  kHeading = 1 << 8,
  kHeadContent = 1 << 9,
  kTablePart = 1 << 10,
  kBlockStart = 1 << 11,
  kBlockEnd = 1 << 12,
};

constexpr std::uint8_t kDefaultBit = 1 << static_cast<int>(Scope::kDefault);
constexpr std::uint8_t kListItemBit = 1 << static_cast<int>(Scope::kListItem);
constexpr std::uint8_t kButtonBit = 1 << static_cast<int>(Scope::kButton);
constexpr std::uint8_t kTableBit = 1 << static_cast<int>(Scope::kTable);

struct Categories {
  std::array<std::uint16_t, static_cast<std::size_t>(Tag::kCount)> bits{};
  // StackRoles() of the HTML element of each tag.
  std::array<std::uint8_t, static_cast<std::size_t>(Tag::kCount)> html_roles{};

  constexpr void Add(std::uint16_t category, std::initializer_list<Tag> tags) {
    for (Tag t : tags) bits[static_cast<std::size_t>(t)] |= category;
  }

  constexpr Categories() {
    using enum Tag;
    Add(kSpecial,
        {kAddress,    kApplet,  kArea,   kArticle, kAside,     kBase,     kBasefont, kBgsound,
         kBlockquote, kBody,    kBr,     kButton,  kCaption,   kCenter,   kCol,      kColgroup,
         kDd,         kDetails, kDir,    kDiv,     kDl,        kDt,       kEmbed,    kFieldset,
         kFigcaption, kFigure,  kFooter, kForm,    kFrame,     kFrameset, kH1,       kH2,
         kH3,         kH4,      kH5,     kH6,      kHead,      kHeader,   kHgroup,   kHr,
         kHtml,       kIframe,  kImg,    kInput,   kKeygen,    kLi,       kLink,     kListing,
         kMain,       kMarquee, kMenu,   kMeta,    kNav,       kNoembed,  kNoframes, kNoscript,
         kObject,     kOl,      kP,      kParam,   kPlaintext, kPre,      kScript,   kSearch,
         kSection,    kSource,  kStyle,  kSummary, kTable,     kTbody,    kTd,       kTemplate,
         kTextarea,   kTfoot,   kTh,     kThead,   kTitle,     kTr,       kTrack,    kUl,
         kWbr,        kXmp});
    Add(kDefaultScope, {kApplet, kCaption, kHtml, kTable, kTd, kTh, kMarquee, kObject, kTemplate});
    Add(kListItemScope, {kOl, kUl});
    Add(kButtonScope, {kButton});
    Add(kTableScope, {kHtml, kTable, kTemplate});
    Add(kImpliedEnd, {kDd, kDt, kLi, kOptgroup, kOption, kP, kRb, kRp, kRt, kRtc});
    Add(kImpliedEndThorough, {kCaption, kColgroup, kTbody, kTd, kTfoot, kTh, kThead, kTr});
    Add(kHeading, {kH1, kH2, kH3, kH4, kH5, kH6});
    Add(kHeadContent,
        {kBase, kBasefont, kBgsound, kLink, kMeta, kNoframes, kScript, kStyle, kTemplate, kTitle});
    Add(kBlockStart | kBlockEnd,
        {kAddress, kArticle, kAside,    kBlockquote, kCenter, kDetails, kDialog,  kDir,
         kDiv,     kDl,      kFieldset, kFigcaption, kFigure, kFooter,  kHeader,  kHgroup,
         kMain,    kMenu,    kNav,      kOl,         kSearch, kSection, kSummary, kUl});
    Add(kBlockStart, {kP});
    Add(kBlockEnd, {kButton, kListing, kPre, kSelect});
    Add(kTablePart, {kCaption, kCol, kColgroup, kTbody, kTd, kTfoot, kTh, kThead, kTr});
    for (std::size_t i = 0; i < bits.size(); ++i) {
      std::uint16_t b = bits[i];
      std::uint8_t roles = 0;
      if (b & kDefaultScope) roles |= kDefaultBit | kListItemBit | kButtonBit;
      if (b & kListItemScope) roles |= kListItemBit;
      if (b & kButtonScope) roles |= kButtonBit;
      if (b & kTableScope) roles |= kTableBit;
      if (b & kSpecial) {
        roles |= kRoleSpecial;
        Tag t = static_cast<Tag>(i);
        if (t != kAddress && t != kDiv && t != kP) roles |= kRoleListItemStop;
      }
      html_roles[i] = roles;
    }
    html_roles[static_cast<std::size_t>(kUnknown)] |= kRoleByName;
  }
};

inline constexpr Categories kCategories;

inline std::uint16_t Bits(Tag tag) { return kCategories.bits[static_cast<std::size_t>(tag)]; }

std::uint8_t ForeignStackRoles(const Node* element);

}  // namespace tag_sets_internal

// HTML elements (and the few MathML/SVG ones) in the "special" category.
bool IsSpecial(const Node* element);
inline std::uint8_t StackRoles(const Node* element) {
  using namespace tag_sets_internal;
  if (element->ns() != Namespace::kHtml) return ForeignStackRoles(element);
  return kCategories.html_roles[static_cast<std::size_t>(element->tag())];
}
// Elements whose end tags "generate implied end tags" pops (dd, dt, li, ...);
// `thoroughly` adds the table parts, as the standard's thorough variant does.
inline bool HasImpliedEndTag(const Node* element, bool thoroughly) {
  using namespace tag_sets_internal;
  if (element->ns() != Namespace::kHtml) return false;
  std::uint16_t bits = Bits(element->tag());
  return (bits & kImpliedEnd) || (thoroughly && (bits & kImpliedEndThorough));
}
// h1 ... h6.
inline bool IsHeadingTag(Tag tag) {
  return tag_sets_internal::Bits(tag) & tag_sets_internal::kHeading;
}
// The start tags that the body, after-head and template modes hand to the
// in-head rules: base, basefont, bgsound, link, meta, noframes, script,
// style, template, title.
inline bool IsHeadContentTag(Tag tag) {
  return tag_sets_internal::Bits(tag) & tag_sets_internal::kHeadContent;
}
// The start tags of block elements that close an open p first (address,
// article, aside, ..., div, ..., ul), and the end tags that close a block in
// scope (the same but p, and button, listing, pre, select).
inline bool IsBlockStartTag(Tag tag) {
  return tag_sets_internal::Bits(tag) & tag_sets_internal::kBlockStart;
}
inline bool IsBlockEndTag(Tag tag) {
  return tag_sets_internal::Bits(tag) & tag_sets_internal::kBlockEnd;
}
// caption, col, colgroup, tbody, td, tfoot, th, thead, tr.
inline bool IsTablePartTag(Tag tag) {
  return tag_sets_internal::Bits(tag) & tag_sets_internal::kTablePart;
}
// Whether a start tag is an input of type "hidden".
bool IsHiddenInput(std::span<const Attribute> attributes);

// Integration points, where foreign content switches back to HTML rules.
bool IsMathmlTextIntegrationPoint(const Node* element);
bool IsHtmlIntegrationPoint(const Node* element);

}  // namespace html

#endif  // NEWSBRIEF_HTML_TAG_SETS_H_
