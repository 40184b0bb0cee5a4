/*
 * Answers the category questions that need an element's namespace or attributes besides its tag.
 * HTML elements are looked up in the table of tag_sets.h, while MathML and SVG ones are matched
 * here by namespace first, since the same tag can occur in several.
 */
#include "html/tag_sets.h"

#include "html/ascii.h"

namespace html {
namespace {

using namespace tag_sets_internal;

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

bool IsHiddenInput(std::span<const Attribute> attributes) {
  for (const Attribute& a : attributes) {
    // The first type attribute decides, whatever its value; without one the input isn't hidden.
    if (a.name == "type") return EqualsIgnoringAsciiCase(a.value, "hidden");
  }
  return false;
}

std::uint8_t tag_sets_internal::ForeignStackRoles(const Node* e) {
  if (IsForeignBoundary(e)) {
    // kTableBit is left out, so foreign elements don't bound table scope. None of these is an
    // address, div or p, so each also stops the search for a list item.
    return kDefaultBit | kListItemBit | kButtonBit | kRoleSpecial | kRoleListItemStop | kRoleByName;
  }
  return kRoleByName;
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
    // An annotation-xml is a scope boundary whatever its encoding, but an integration point only
    // with one of these two.
    return encoding && (EqualsIgnoringAsciiCase(*encoding, "text/html") ||
                        EqualsIgnoringAsciiCase(*encoding, "application/xhtml+xml"));
  }
  return false;
}

}  // namespace html
