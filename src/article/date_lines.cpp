#include "article/date_lines.h"

#include <cstring>
#include <string>

#include "base/ascii.h"
#include "html/tag.h"

namespace article {

namespace {

// A date line is at most this long, in characters: a byline and a date.
constexpr std::uint32_t kMaxDateLineChars = 80;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of digits at text[i].
size_t DigitsAt(std::string_view text, size_t i) {
  size_t n = 0;
  while (i + n < text.size() && IsDigit(text[i + n])) ++n;
  return n;
}

bool IsYear(std::string_view digits) {
  return digits.size() == 4 && (digits.starts_with("19") || digits.starts_with("20"));
}

bool IsDatePart(char c) { return c == '-' || c == '/' || c == '.'; }

// Digits, a mark, digits, the same mark, digits: one of the runs a year,
// the others of one or two digits.
bool NumericDateAt(std::string_view text, size_t i) {
  const size_t a = DigitsAt(text, i);
  if (a == 0 || i + a >= text.size() || !IsDatePart(text[i + a])) return false;
  const char mark = text[i + a];
  const size_t j = i + a + 1;
  const size_t b = DigitsAt(text, j);
  if (b == 0 || b > 2 || j + b >= text.size() || text[j + b] != mark) return false;
  const size_t k = j + b + 1;
  const size_t c = DigitsAt(text, k);
  if (IsYear(text.substr(i, a))) return c >= 1 && c <= 2;
  return a <= 2 && IsYear(text.substr(k, c));
}

constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether a word of `text` is a month's name or its first three letters.
bool NamesMonth(std::string_view text) {
  static constexpr std::string_view kFull[] = {"january",   "february", "march",    "april",
                                               "may",       "june",     "july",     "august",
                                               "september", "october",  "november", "december"};
  for (size_t i = 0; i < text.size();) {
    if (!IsLetter(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsLetter(text[end])) ++end;
    const std::string word = base::AsciiLower(text.substr(i, end - i));
    if (word.size() == 3 || (word.size() == 4 && word.back() == 't')) {  // "Sept"
      for (const std::string_view month : kMonths) {
        if (word.starts_with(month)) return true;
      }
    }
    for (const std::string_view month : kFull) {
      if (word == month) return true;
    }
    i = end;
  }
  return false;
}

// Whether a sentence ends inside `text`: a full stop, question or
// exclamation mark (of either width) before more text. A date line is a
// label, not a sentence: "2017年2月17日，法院一审判处……。" is the story.
bool EndsSentence(std::string_view text) {
  for (const std::string_view mark : {"。", "！", "？"}) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    const char c = text[i];
    if ((c == '.' || c == '!' || c == '?') && text[i + 1] == ' ' && IsLetter(text[i + 2]) &&
        text[i + 2] >= 'A' && text[i + 2] <= 'Z') {
      return true;
    }
  }
  return false;
}

}  // namespace

bool HoldsDate(std::string_view text) {
  bool year = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsDigit(text[i]) || (i > 0 && IsDigit(text[i - 1]))) continue;
    if (NumericDateAt(text, i)) return true;
    const size_t n = DigitsAt(text, i);
    if (IsYear(text.substr(i, n))) {
      year = true;
      // 2024年3月5日
      if (text.substr(i + n).starts_with("年")) return true;
    }
  }
  return year && NamesMonth(text);
}

bool IsDateLine(const std::vector<Entry>& entries, std::uint32_t i) {
  const Entry& e = entries[i];
  if (e.chars == 0 || e.chars > kMaxDateLineChars || !IsBlock(e.node) || IsHeading(e.node)) {
    return false;
  }
  // Lists and tables hold data, dated or not: events, releases.
  switch (e.node->tag()) {
    case html::Tag::kUl:
    case html::Tag::kOl:
    case html::Tag::kDl:
    case html::Tag::kLi:
    case html::Tag::kTable:
    case html::Tag::kTbody:
    case html::Tag::kThead:
    case html::Tag::kTfoot:
    case html::Tag::kTr:
    case html::Tag::kTd:
    case html::Tag::kTh:
      return false;
    default:
      break;
  }
  // Gathered on the stack: a date line is short, and most blocks are not.
  char text[size_t{16} * kMaxDateLineChars];
  size_t size = 0;
  for (const html::Node* n = e.node; n != nullptr; n = html::NextInTree(n, e.node)) {
    if (n->IsElement() && n->name() == "time") return true;
    if (n->kind() == html::NodeKind::kText) {
      const std::string_view data = n->data();
      if (data.size() > sizeof text - size) return false;
      if (!data.empty()) std::memcpy(text + size, data.data(), data.size());
      size += data.size();
    }
  }
  const std::string_view all(text, size);
  return !EndsSentence(all) && HoldsDate(all);
}

}  // namespace article
