// How much text a run of UTF-8 holds, counted so that Chinese and English
// pages weigh alike: lengths in characters (code points), not bytes, and
// sentence punctuation of both widths.
#ifndef NEWSBRIEF_ARTICLE_TEXT_MEASURE_H_
#define NEWSBRIEF_ARTICLE_TEXT_MEASURE_H_

#include <cstdint>
#include <string_view>

namespace article {

struct TextMeasure {
  std::uint32_t chars = 0;        // code points other than white space
  std::uint32_t punctuation = 0;  // , . ! ? ; and ，。！？；、
};

// Measures `text`. Bytes that are not valid UTF-8 count as a character each
// (a lead byte) or not at all (a stray continuation byte); nothing fails.
TextMeasure Measure(std::string_view text);

// Whether `text` holds a sentence mark: Measure(text).punctuation > 0,
// found without counting the rest.
bool HasSentenceMark(std::string_view text);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_TEXT_MEASURE_H_
