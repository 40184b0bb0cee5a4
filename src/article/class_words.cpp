#include "article/class_words.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/ascii.h"

namespace article {

namespace {

// Whole words, lower case.
constexpr std::string_view kArticleWords[] = {
    "article", "articlebody", "blog", "body",     "content", "entry",
    "hentry",  "main",        "post", "postbody", "story",   "text",
};

constexpr std::string_view kOtherWords[] = {
    "ad",         "ads",       "advert",   "advertisement", "adverts",      "aside",
    "author",     "authors",   "banner",   "bio",           "breadcrumb",   "breadcrumbs",
    "btn",        "button",    "byline",   "comment",       "comments",     "community",
    "consent",    "contact",   "cookie",   "cookies",       "copyright",    "cta",
    "disclaimer", "disqus",    "dropdown", "feedback",      "foot",         "footer",
    "footnote",   "gdpr",      "hidden",   "login",         "masthead",     "menu",
    "meta",       "modal",     "more",     "nav",           "navbar",       "navigation",
    "newsletter", "outbrain",  "overlay",  "pager",         "pagination",   "popular",
    "popup",      "print",     "promo",    "rating",        "recommend",    "recommended",
    "related",    "reply",     "rss",      "search",        "share",        "sharing",
    "shopping",   "side",      "sidebar",  "signup",        "skip",         "social",
    "sponsor",    "sponsored", "sr",       "subscribe",     "subscription", "taboola",
    "tag",        "tags",      "toolbar",  "tools",         "trending",     "tweet",
    "upsell",
};

// Words that mark a block wherever they stand in a name.
constexpr std::string_view kOtherParts[] = {
    "advert", "breadcrumb", "comment", "cookie",  "footer",  "newsletter", "promo",  "related",
    "share",  "sidebar",    "social",  "sponsor", "subscri", "popup",      "navbar",
};

// Parts of names for prose that is not the article.
constexpr std::string_view kOtherProseParts[] = {
    "comment",  "consent", "cookie", "disqus",  "newsletter",
    "outbrain", "related", "reply",  "subscri", "taboola",
};

// A word of a name is lower-case ASCII letters and digits.
constexpr bool IsLowerWord(std::string_view word) {
  if (word.empty()) return false;
  for (const char c : word) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

template <size_t N>
constexpr bool AllLowerWords(const std::string_view (&words)[N]) {
  for (const std::string_view word : words) {
    if (!IsLowerWord(word)) return false;
  }
  return true;
}

// Each table must hold only words that a name can match.
static_assert(AllLowerWords(kArticleWords) && AllLowerWords(kOtherWords) &&
              AllLowerWords(kOtherParts) && AllLowerWords(kOtherProseParts));

template <size_t N>
constexpr size_t Longest(const std::string_view (&words)[N]) {
  size_t longest = 0;
  for (const std::string_view word : words) longest = std::max(longest, word.size());
  return longest;
}

template <size_t N>
constexpr size_t Shortest(const std::string_view (&words)[N]) {
  size_t shortest = words[0].size();
  for (const std::string_view word : words) shortest = std::min(shortest, word.size());
  return shortest;
}

constexpr size_t kLongestWord = std::max(Longest(kArticleWords), Longest(kOtherWords));
constexpr size_t kShortestPart = Shortest(kOtherParts);

// Room for a word and the zero bytes after it that a lookup compares.
constexpr size_t kPaddedWord = 16;
static_assert(kLongestWord < kPaddedWord);

// The whole words by length and first letter, each with its weight: a
// lookup compares a word, as two 8-byte numbers, with the one or two of its
// length and letter.
class WordTable {
 public:
  WordTable() {
    size_t n = 0;
    for (std::string_view word : kArticleWords) words_[n++] = Padded(word, 1);
    for (std::string_view word : kOtherWords) words_[n++] = Padded(word, -1);
    // The words are distinct: their order within a key does not matter.
    std::sort(words_.begin(), words_.end(), [](const Word& a, const Word& b) {
      return Key(a.size, a.first) < Key(b.size, b.first);
    });
    for (size_t i = 0; i < words_.size(); ++i) {
      Range& r = ranges_[Key(words_[i].size, words_[i].first)];
      if (r.end == 0) r.begin = static_cast<std::uint8_t>(i);
      r.end = static_cast<std::uint8_t>(i + 1);
    }
  }
  // `word` holds `size` lower-case bytes and at least kPaddedWord zero
  // bytes after them.
  int Weight(const char* word, size_t size) const {
    if (size > kLongestWord) return 0;
    const Range r = ranges_[Key(size, word[0])];
    if (r.begin == r.end) return 0;
    std::uint64_t lo, hi;
    std::memcpy(&lo, word, 8);
    std::memcpy(&hi, word + 8, 8);
    for (size_t i = r.begin; i < r.end; ++i) {
      if (words_[i].lo == lo && words_[i].hi == hi) return words_[i].weight;
    }
    return 0;
  }

 private:
  struct Word {
    std::uint64_t lo, hi;  // the word's bytes, then zeros
    size_t size;
    char first;
    int weight;
  };
  struct Range {
    std::uint8_t begin = 0, end = 0;
  };
  static_assert(std::size(kArticleWords) + std::size(kOtherWords) < 256);
  static size_t Key(size_t size, char first) {
    return size * 27 + (first >= 'a' && first <= 'z' ? static_cast<size_t>(first - 'a') : 26);
  }
  static Word Padded(std::string_view word, int weight) {
    char bytes[kPaddedWord] = {};
    std::memcpy(bytes, word.data(), word.size());
    Word w{0, 0, word.size(), word[0], weight};
    std::memcpy(&w.lo, bytes, 8);
    std::memcpy(&w.hi, bytes + 8, 8);
    return w;
  }
  // Fixed arrays: the table is made at start and needs no freeing at exit.
  std::array<Word, std::size(kArticleWords) + std::size(kOtherWords)> words_{};
  std::array<Range, (kLongestWord + 1) * 27> ranges_{};
};

const WordTable kWordTable;

// The first two letters of a word as one index; a digit's is past them.
constexpr size_t LetterPair(char first, char second) {
  const auto letter = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<size_t>(c - 'a') : size_t{26};
  };
  return letter(first) * 27 + letter(second);
}

// The pairs that start one of kOtherParts.
constexpr size_t kLetterPairs = size_t{27} * 27;
constexpr std::array<bool, kLetterPairs> kPartStarts = [] {
  std::array<bool, kLetterPairs> starts{};
  for (std::string_view part : kOtherParts) starts[LetterPair(part[0], part[1])] = true;
  return starts;
}();

static_assert(kShortestPart >= 2);

// Whether one of kOtherParts stands in `word`, shorter than it.
bool HasOtherPart(std::string_view word) {
  // The parts by their first letter: a place in the word is compared only
  // with those that start with its letter.
  static const std::array<std::vector<std::string_view>, 26> kByFirst = [] {
    std::array<std::vector<std::string_view>, 26> parts;
    for (std::string_view part : kOtherParts) parts[part[0] - 'a'].push_back(part);
    return parts;
  }();
  for (size_t at = 0; at + kShortestPart <= word.size(); ++at) {
    const char first = word[at];
    if (first < 'a' || first > 'z') continue;
    // Most places start no part: their first two letters tell.
    if (!kPartStarts[LetterPair(first, word[at + 1])]) continue;
    for (std::string_view part : kByFirst[first - 'a']) {
      if (part.size() < word.size() && word.size() - at >= part.size() &&
          std::memcmp(word.data() + at, part.data(), part.size()) == 0) {
        return true;
      }
    }
  }
  return false;
}

// Per byte: itself lower-cased when it is an ASCII letter or digit, the
// characters of words; 0 for the rest, which part them.
constexpr std::array<char, 256> kWordChars = [] {
  std::array<char, 256> chars{};
  for (int c = '0'; c <= '9'; ++c) chars[c] = static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) chars[c] = static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) chars[c] = base::AsciiLower(static_cast<char>(c));
  return chars;
}();

// `word` holds `size` lower-case bytes and kPaddedWord zero bytes after them.
int WordWeight(const char* word, size_t size) {
  if (const int weight = kWordTable.Weight(word, size); weight != 0) return weight;
  return size > kShortestPart && HasOtherPart(std::string_view(word, size)) ? -1 : 0;
}

}  // namespace

int NameWeight(std::string_view names) {
  int weight = 0;
  if (names.find("正文") != std::string_view::npos) ++weight;
  // Words are lower-cased into a buffer; the part of a longer word past it
  // is not looked at.
  constexpr size_t kRoom = 64;
  char word[kRoom + kPaddedWord];
  size_t size = 0;
  const auto weigh = [&] {
    std::memset(word + size, 0, kPaddedWord);
    weight += WordWeight(word, size);
    size = 0;
  };
  for (const char c : names) {
    if (const char lower = kWordChars[static_cast<unsigned char>(c)]; lower != 0) {
      if (size < kRoom) word[size++] = lower;
      continue;
    }
    if (size > 0) weigh();
  }
  if (size > 0) weigh();
  return weight;
}

namespace {

std::uint64_t HashOf(std::string_view text) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = text.size() * kMultiplier;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  std::uint64_t tail = 0;
  // An empty value may have no bytes at all to point at.
  if (i < text.size()) std::memcpy(&tail, text.data() + i, text.size() - i);
  hash = (hash ^ tail) * kMultiplier;
  return hash ^ (hash >> 32);
}

}  // namespace

int ClassWeights::OfClass(std::string_view names) {
  const std::uint64_t hash = HashOf(names);
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (!slot.used) {
      slot = Slot{hash, names, NameWeight(names), true};
      const int weight = slot.weight;
      if (++used_ * 2 > slots_.size()) Grow();
      return weight;
    }
    if (slot.hash == hash && slot.names == names) return slot.weight;
  }
}

void ClassWeights::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.used) continue;
    size_t at = slot.hash & mask;
    while (slots_[at].used) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

bool NamesOtherProse(const html::Node* node) {
  if (!node->IsElement() || node->attributes().empty()) return false;
  for (const char* attribute : {"class", "id"}) {
    const std::string_view* names = node->attribute(attribute);
    if (names == nullptr) continue;
    const std::string lower = base::AsciiLower(*names);
    for (std::string_view part : kOtherProseParts) {
      if (lower.find(part) != std::string::npos) return true;
    }
  }
  return false;
}

bool HasAnyWord(std::string_view names, std::span<const std::string_view> words) {
  while (true) {
    const size_t start = names.find_first_not_of(base::kAsciiWhitespace);
    if (start == std::string_view::npos) return false;
    names.remove_prefix(start);
    const std::string_view word = names.substr(0, names.find_first_of(base::kAsciiWhitespace));
    for (const std::string_view w : words) {
      if (word == w) return true;
    }
    names.remove_prefix(word.size());
  }
}

}  // namespace article
