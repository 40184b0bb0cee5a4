#include "html/tag_sets.h"

#include <array>
#include <cstddef>
#include <initializer_list>

#include "html/ascii.h"

namespace html {
namespace {

enum Category : std::uint16_t {
  kSpecial = 1 << 0,
  kFormatting = 1 << 1,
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
  std::array<std::uint8_t, static_cast<std::size_t>(Tag::kCount)> htmlRoles{};

  void Add(std::uint16_t category, std::initializer_list<Tag> tags) {
    for (Tag t : tags) bits[static_cast<std::size_t>(t)] |= category;
  }

  Categories() {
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
    Add(kFormatting,
        {kA, kB, kBig, kCode, kEm, kFont, kI, kNobr, kS, kSmall, kStrike, kStrong, kTt, kU});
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
      htmlRoles[i] = roles;
    }
    htmlRoles[static_cast<std::size_t>(kUnknown)] |= kRoleByName;
  }
};

const Categories kCategories;

std::uint16_t Bits(Tag tag) { return kCategories.bits[static_cast<std::size_t>(tag)]; }

// The MathML and SVG elements that act as scope boundaries and are special.
bool IsForeignBoundary(const Node* e) {
  if (e->ns() == Namespace::kMathml) {
    switch (e->tag()) {
      case Tag::kMi:
      case Tag::kMo:
      case Tag::kMn:
      case Tag::kMs:
      case Tag::kMtext:
      case Tag::kAnnotationXml:
        return true;
      default:
        return false;
    }
  }
  if (e->ns() == Namespace::kSvg) {
    return e->tag() == Tag::kForeignObject || e->tag() == Tag::kDesc || e->tag() == Tag::kTitle;
  }
  return false;
}

}  // namespace

bool IsSpecial(const Node* e) {
  if (e->ns() == Namespace::kHtml) return Bits(e->tag()) & kSpecial;
  return IsForeignBoundary(e);
}

bool IsFormattingTag(Tag tag) { return Bits(tag) & kFormatting; }

bool IsHeadingTag(Tag tag) { return Bits(tag) & kHeading; }

bool IsHeadContentTag(Tag tag) { return Bits(tag) & kHeadContent; }

bool IsBlockStartTag(Tag tag) { return Bits(tag) & kBlockStart; }

bool IsBlockEndTag(Tag tag) { return Bits(tag) & kBlockEnd; }

bool IsTablePartTag(Tag tag) { return Bits(tag) & kTablePart; }

bool IsHiddenInput(std::span<const Attribute> attributes) {
  for (const Attribute& a : attributes) {
    if (a.name == "type") return EqualsIgnoringAsciiCase(a.value, "hidden");
  }
  return false;
}

bool IsScopeBoundary(const Node* e, Scope scope) {
  if (e->ns() != Namespace::kHtml) {
    return scope != Scope::kTable && (scope == Scope::kSelect || IsForeignBoundary(e));
  }
  std::uint16_t bits = Bits(e->tag());
  switch (scope) {
    case Scope::kDefault:
      return bits & kDefaultScope;
    case Scope::kListItem:
      return bits & (kDefaultScope | kListItemScope);
    case Scope::kButton:
      return bits & (kDefaultScope | kButtonScope);
    case Scope::kTable:
      return bits & kTableScope;
    case Scope::kSelect:
      return e->tag() != Tag::kOptgroup && e->tag() != Tag::kOption;
  }
  return false;
}

std::uint8_t StackRoles(const Node* e) {
  if (e->ns() == Namespace::kHtml) return kCategories.htmlRoles[static_cast<std::size_t>(e->tag())];
  if (IsForeignBoundary(e)) {
    return kDefaultBit | kListItemBit | kButtonBit | kRoleSpecial | kRoleListItemStop | kRoleByName;
  }
  return kRoleByName;
}

bool HasImpliedEndTag(const Node* e, bool thoroughly) {
  if (e->ns() != Namespace::kHtml) return false;
  std::uint16_t bits = Bits(e->tag());
  return (bits & kImpliedEnd) || (thoroughly && (bits & kImpliedEndThorough));
}

bool IsMathmlTextIntegrationPoint(const Node* e) {
  if (e->ns() != Namespace::kMathml) return false;
  switch (e->tag()) {
    case Tag::kMi:
    case Tag::kMo:
    case Tag::kMn:
    case Tag::kMs:
    case Tag::kMtext:
      return true;
    default:
      return false;
  }
}

bool IsHtmlIntegrationPoint(const Node* e) {
  if (e->ns() == Namespace::kSvg) {
    return e->tag() == Tag::kForeignObject || e->tag() == Tag::kDesc || e->tag() == Tag::kTitle;
  }
  if (e->ns() == Namespace::kMathml && e->tag() == Tag::kAnnotationXml) {
    // Only when created from a start tag whose encoding attribute says HTML.
    const std::string_view* encoding = e->attribute("encoding");
    return encoding && (EqualsIgnoringAsciiCase(*encoding, "text/html") ||
                        EqualsIgnoringAsciiCase(*encoding, "application/xhtml+xml"));
  }
  return false;
}

}  // namespace html
