#include "article/class_words.h"

#include <algorithm>
#include <array>
#include <string>

namespace article {

namespace {

// Whole words, lower case, sorted for binary search.
constexpr std::array<std::string_view, 12> kArticleWords = {
    "article", "articlebody", "blog", "body",     "content", "entry",
    "hentry",  "main",        "post", "postbody", "story",   "text",
};

constexpr std::array<std::string_view, 76> kOtherWords = {
    "ad",        "ads",          "advert",      "advertisement", "adverts",    "aside",
    "author",    "authors",      "banner",      "bio",           "breadcrumb", "breadcrumbs",
    "byline",    "comment",      "comments",    "community",     "consent",    "contact",
    "cookie",    "cookies",      "copyright",   "disclaimer",    "disqus",     "dropdown",
    "feedback",  "foot",         "footer",      "footnote",      "gdpr",       "hidden",
    "login",     "masthead",     "menu",        "meta",          "modal",      "more",
    "nav",       "navbar",       "navigation",  "newsletter",    "outbrain",   "overlay",
    "pager",     "pagination",   "popular",     "popup",         "print",      "promo",
    "rating",    "recommend",    "recommended", "related",       "reply",      "rss",
    "search",    "share",        "sharing",     "shopping",      "side",       "sidebar",
    "signup",    "skip",         "social",      "sponsor",       "sponsored",  "sr",
    "subscribe", "subscription", "taboola",     "tag",           "tags",       "toolbar",
    "tools",     "trending",     "tweet",       "upsell",
};

// Words that mark a block wherever they stand in a name.
constexpr std::array<std::string_view, 15> kOtherParts = {
    "advert", "breadcrumb", "comment", "cookie",  "footer",  "newsletter", "promo",  "related",
    "share",  "sidebar",    "social",  "sponsor", "subscri", "popup",      "navbar",
};

// Parts of names for prose that is not the article.
constexpr std::array<std::string_view, 10> kOtherProseParts = {
    "comment",  "consent", "cookie", "disqus",  "newsletter",
    "outbrain", "related", "reply",  "subscri", "taboola",
};

template <size_t N>
bool Listed(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::binary_search(words.begin(), words.end(), word);
}

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int WordWeight(const std::string& word) {
  if (Listed(kArticleWords, word)) return 1;
  if (Listed(kOtherWords, word)) return -1;
  for (std::string_view part : kOtherParts) {
    if (word.size() > part.size() && word.find(part) != std::string::npos) return -1;
  }
  return 0;
}

}  // namespace

int NameWeight(std::string_view names) {
  int weight = 0;
  if (names.find("正文") != std::string_view::npos) ++weight;
  std::string word;
  for (size_t i = 0; i <= names.size(); ++i) {
    if (i < names.size() && IsWordChar(names[i])) {
      const char c = names[i];
      word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      continue;
    }
    if (!word.empty()) weight += WordWeight(word);
    word.clear();
  }
  return weight;
}

int ClassWeight(const html::Node* node) {
  if (!node->isElement() || node->attributes().empty()) return 0;
  int weight = 0;
  if (const std::string_view* names = node->attribute("class")) weight += NameWeight(*names);
  if (const std::string_view* id = node->attribute("id")) weight += NameWeight(*id);
  return weight;
}

bool NamesOtherProse(const html::Node* node) {
  if (!node->isElement() || node->attributes().empty()) return false;
  for (const char* attribute : {"class", "id"}) {
    const std::string_view* names = node->attribute(attribute);
    if (names == nullptr) continue;
    std::string lower(*names);
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (std::string_view part : kOtherProseParts) {
      if (lower.find(part) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace article
