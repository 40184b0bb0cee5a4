/*
 * Two independent tests judge an entry by its tag, its mark bits and the text counts already
 * summed into it, one for what the element is or is named, one for how much of it is links. In
 * both, kMarked rules the entry out whatever else holds.
 */
#include "article/boilerplate.h"

#include "article/class_words.h"
#include "article/scoring.h"
#include "html/tag.h"

namespace article {

namespace {

// Blocks that may be a group of links as well as text.
bool MayBeLinkGroup(const html::Node* node) {
  switch (node->tag()) {
    case html::Tag::kDiv:
    case html::Tag::kSection:
    case html::Tag::kUl:
    case html::Tag::kOl:
    case html::Tag::kDl:
    case html::Tag::kTable:
    case html::Tag::kHeader:
    case html::Tag::kP:
    case html::Tag::kLi:
      return node->ns() == html::Namespace::kHtml;
    default:
      return false;
  }
}

bool NeverArticle(const html::Node* node) {
  if (node->ns() != html::Namespace::kHtml) return false;
  switch (node->tag()) {
    case html::Tag::kNav:
    case html::Tag::kAside:
    case html::Tag::kFooter:
    case html::Tag::kMenu:
    case html::Tag::kSearch:
    case html::Tag::kFigcaption:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsBoilerplateRegion(const Entry& e, bool holds_main, std::uint8_t marks) {
  const html::Node* node = e.node;
  if (!node->IsElement()) return false;
  // Must come before the tag and role tests, which return true without looking at the text: a
  // marked aside is kept only because of this order.
  if ((marks & kMarked) != 0 || holds_main) return false;
  if (NeverArticle(node) || (marks & kOtherRole) != 0) return true;
  const bool named = node->Is(html::Tag::kForm) || (marks & kNamedOther) != 0;
  // A form with 12 sentence marks and a tenth of its text linked is kept; with the class
  // "comment-list" it is still boilerplate.
  return named && (!ReadsAsProse(e) || NamesOtherProse(node));
}

bool IsLinkGroup(const Entry& e, std::uint8_t marks, std::uint32_t prose) {
  // Both limits are strict: of 100 characters, 51 in links pass and 50 do not; nine sentence marks
  // pass, ten do not.
  return MayBeLinkGroup(e.node) && (marks & kMarked) == 0 && e.punctuation < kProseMarks &&
         e.chars > 0 && prose == 0 && MostlyLinks(e);
}

}  // namespace article
