#include "html/char_ref.h"

#include <algorithm>
#include <unordered_map>

#include "base/utf8.h"
#include "html/named_entities.h"

namespace html {
namespace {

// What 0x80-0x9F stand for in a numeric reference (0 = kept as is).
constexpr uint16_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ';';
}

// For each first byte, where the names that start with it lie in the table.
struct FirstByteIndex {
  uint16_t begin[128] = {};
  uint16_t end[128] = {};
  FirstByteIndex() {
    for (size_t i = kNamedEntityCount; i-- > 0;) {
      const auto c = static_cast<unsigned char>(kNamedEntities[i].name[0]);
      if (end[c] == 0) end[c] = static_cast<uint16_t>(i + 1);
      begin[c] = static_cast<uint16_t>(i);
    }
  }
};

}  // namespace

NamedReferenceMatch MatchNamedReference(std::string_view text) {
  // Most references are written whole with their ';': such a name is the
  // longest match possible, found with one hash lookup.
  static const std::unordered_map<std::string_view, std::string_view> kWhole = [] {
    std::unordered_map<std::string_view, std::string_view> names;
    for (size_t i = 0; i < kNamedEntityCount; ++i) {
      if (kNamedEntities[i].name.ends_with(';')) {
        names.emplace(kNamedEntities[i].name, kNamedEntities[i].value);
      }
    }
    return names;
  }();
  constexpr size_t kLongestName = 32;
  size_t run = 0;
  while (run < text.size() && run <= kLongestName && IsNameByte(text[run]) && text[run] != ';') {
    ++run;
  }
  if (run < text.size() && text[run] == ';') {
    if (auto it = kWhole.find(text.substr(0, run + 1)); it != kWhole.end()) {
      return NamedReferenceMatch{run + 1, it->second};
    }
  }

  static const FirstByteIndex kIndex;
  NamedReferenceMatch match;
  if (text.empty() || static_cast<unsigned char>(text[0]) >= 128) return match;
  const auto first = static_cast<unsigned char>(text[0]);
  // Narrow the sorted table to the names that start with a growing prefix of
  // `text`; whenever the first of them equals the prefix, it is a match.
  const NamedEntity* lo = kNamedEntities + kIndex.begin[first];
  const NamedEntity* hi = kNamedEntities + kIndex.end[first];
  if (lo == hi) return match;
  if (lo->name.size() == 1) {
    match.length = 1;
    match.value = lo->value;
  }
  for (size_t n = 1; n < text.size() && IsNameByte(text[n]); ++n) {
    const char c = text[n];
    lo = std::lower_bound(lo, hi, c, [n](const NamedEntity& e, char ch) {
      return e.name.size() <= n || e.name[n] < ch;
    });
    hi = std::upper_bound(lo, hi, c, [n](char ch, const NamedEntity& e) {
      return e.name.size() > n && ch < e.name[n];
    });
    if (lo == hi) break;
    if (lo->name.size() == n + 1) {
      match.length = n + 1;
      match.value = lo->value;
    }
    if (c == ';') break;
  }
  return match;
}

void AppendNumericReference(uint32_t code, std::string& out) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    code = 0xFFFD;
  } else if (code >= 0x80 && code <= 0x9F && kC1Replacements[code - 0x80] != 0) {
    code = kC1Replacements[code - 0x80];
  }
  base::AppendUtf8(code, out);
}

}  // namespace html
