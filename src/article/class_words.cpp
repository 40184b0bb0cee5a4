/*
 * Weighs a class or id value by splitting it into lower-case words and adding 1 or -1 for each one
 * known, with a search for telling parts inside words the table lacks. ClassWeights makes the same
 * sum as ClassWeight but keeps the weight of each class value it has met. NamesOtherProse stands
 * apart: it looks for parts anywhere in the value and answers yes or no.
 */
#include "article/class_words.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

namespace article {

namespace {

// Whole words, lower case.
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

// The upper bound for table lookups: a longer word added to either list would never be found
// unless this grows too.
constexpr size_t kLongestWord = 13;  // "advertisement"

// Both word lists in one table: a lookup per word of a name.
const std::unordered_map<std::string_view, int>& WordTable() {
  // Built once, on first use. The keys are views of string literals, so they stay valid; emplace
  // keeps the first weight, so a word put in both lists would count for the article.
  static const std::unordered_map<std::string_view, int> kTable = [] {
    std::unordered_map<std::string_view, int> words;
    for (std::string_view word : kArticleWords) words.emplace(word, 1);
    for (std::string_view word : kOtherWords) words.emplace(word, -1);
    return words;
  }();
  return kTable;
}

// Whether one of kOtherParts stands in `word`, shorter than it.
bool HasOtherPart(std::string_view word) {
  // Only the first letters of the parts can start one.
  static const std::array<bool, 256> kStarts = [] {
    std::array<bool, 256> letters{};
    for (std::string_view part : kOtherParts) letters[static_cast<unsigned char>(part[0])] = true;
    return letters;
  }();
  // Five is the length of the shortest parts ("share", "promo", "popup"): with fewer characters
  // left, none can fit. A shorter part would need this bound lowered, and the size test in
  // WordWeight with it.
  for (size_t at = 0; at + 5 <= word.size(); ++at) {
    const char first = word[at];
    if (!kStarts[static_cast<unsigned char>(first)]) continue;
    for (std::string_view part : kOtherParts) {
      if (part[0] == first && part.size() < word.size() && word.size() - at >= part.size() &&
          std::memcmp(word.data() + at, part.data(), part.size()) == 0) {
        return true;
      }
    }
  }
  return false;
}

// Bytes of UTF-8 text beyond ASCII fail this test, so they split words.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// `word` is lower case.
int WordWeight(std::string_view word) {
  if (word.size() >= 2 && word.size() <= kLongestWord) {
    const auto& table = WordTable();
    if (auto it = table.find(word); it != table.end()) return it->second;
  }
  // An unlisted word counts once however many parts it holds: "commentlist" gives -1. Six
  // characters are the least that can hold a part of five and something more.
  return word.size() > 5 && HasOtherPart(word) ? -1 : 0;
}

}  // namespace

int NameWeight(std::string_view names) {
  int weight = 0;
  // The loop below takes these characters for separators, so they are looked for apart, and count
  // once however often they occur.
  if (names.find("正文") != std::string_view::npos) ++weight;
  // Words are lower-cased into a buffer; the part of a longer word past it
  // is not looked at.
  char word[64];
  size_t size = 0;
  // The extra step at names.size() acts as a separator and ends the last word.
  for (size_t i = 0; i <= names.size(); ++i) {
    if (i < names.size() && IsWordChar(names[i])) {
      const char c = names[i];
      if (size < sizeof word)
        word[size++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      continue;
    }
    // "entry-content share" gives 1 + 1 - 1 = 1.
    if (size > 0) weight += WordWeight(std::string_view(word, size));
    size = 0;
  }
  return weight;
}

int ClassWeight(const html::Node* node) {
  if (!node->IsElement() || node->attributes().empty()) return 0;
  int weight = 0;
  if (const std::string_view* names = node->attribute("class")) weight += NameWeight(*names);
  if (const std::string_view* id = node->attribute("id")) weight += NameWeight(*id);
  return weight;
}

int ClassWeights::Of(std::string_view names) {
  // One lookup finds the value or enters it with 0, which is then overwritten; `added` tells a new
  // entry from a remembered weight of 0.
  auto [it, added] = known_.try_emplace(names, 0);
  if (added) it->second = NameWeight(names);
  return it->second;
}

int ClassWeights::Of(const html::Node* node) {
  if (!node->IsElement() || node->attributes().empty()) return 0;
  int weight = 0;
  if (const std::string_view* names = node->attribute("class")) weight += Of(*names);
  // Ids are seldom repeated: remembering them would cost more than it saves.
  if (const std::string_view* id = node->attribute("id")) weight += NameWeight(*id);
  return weight;
}

bool NamesOtherProse(const html::Node* node) {
  if (!node->IsElement() || node->attributes().empty()) return false;
  for (const char* attribute : {"class", "id"}) {
    const std::string_view* names = node->attribute(attribute);
    if (names == nullptr) continue;
    // Copied whole, so that, unlike in NameWeight, a part is found however far into a long name it
    // stands.
    std::string lower(*names);
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (std::string_view part : kOtherProseParts) {
      if (lower.find(part) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace article
