// The line writer and the text measure read sixteen bytes at a time where
// they can: white space, marks and the lead bytes of wide ones must count
// the same at every place in a text, across the edges of those sixteen and
// across the texts of one line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "article/line_writer.h"
#include "article/text_measure.h"

namespace {

// Words of prose parted by single spaces, the case read sixteen bytes at once.
const std::string kProse = "the quick brown fox jumps over a lazy dog and runs far away home";

// What may stand between two runs of prose, and what each gives in the line.
struct Piece {
  std::string text;
  std::string line;  // what the writer writes for it between words
  std::uint32_t chars, punctuation;
};

const Piece kPieces[] = {
    {" ", " ", 0, 0},
    {"  ", " ", 0, 0},
    {"\t", " ", 0, 0},
    {"\n \r\f", " ", 0, 0},
    {"\xC2\xA0", " ", 0, 0},      // no-break space
    {"\xE3\x80\x80", " ", 0, 0},  // ideographic space
    {" \xC2\xA0 \xE3\x80\x80 ", " ", 0, 0},
    {"\xC2\xA9", "\xC2\xA9", 1, 0},          // ©, a C2 lead that is no space
    {"\xE3\x80\x82", "\xE3\x80\x82", 1, 1},  // 。
    {"\xE3\x81\x82", "\xE3\x81\x82", 1, 0},  // あ
    {"\xEF\xBC\x8C", "\xEF\xBC\x8C", 1, 1},  // ，
    {"\xEF\xBC\xA1", "\xEF\xBC\xA1", 1, 0},  // Ａ
    {"\xE6\x96\xB0\xE9\x97\xBB", "\xE6\x96\xB0\xE9\x97\xBB", 2, 0},  // 新闻
    {",.!?;", ",.!?;", 5, 5},
    {"\xC2", "\xC2", 1, 0},  // a lead byte cut short
    {"\xE3\x80", "\xE3\x80", 1, 0},
    {"\xC0\xC1\xFF\x80", "\xC0\xC1\xFF\x80", 3, 0},  // bad lead bytes, a stray continuation
};

std::string Written(const std::vector<std::string_view>& texts) {
  article::LineWriter writer;
  for (std::string_view text : texts) writer.Text(text);
  return writer.Take();
}

TEST(LineWriter, WhiteSpaceCollapsesAlikeAtEveryPlace) {
  for (const Piece& piece : kPieces) {
    for (size_t at = 1; at <= 40; ++at) {
      const std::string before = kProse.substr(0, at);
      const std::string text = before + piece.text + kProse;
      // A space that ends `before` parts it from what follows.
      std::string expected = before + piece.line + kProse;
      if (piece.line == " ") {
        expected = before.back() == ' ' ? before + kProse : before + " " + kProse;
      }
      EXPECT_EQ(Written({text}), expected) << "piece " << piece.text << " at " << at;
      // Split into two texts of one line at every place, the same line.
      // (Text nodes hold whole characters: no split inside one.)
      for (size_t split = 0; split <= text.size(); split += 7) {
        if (split < text.size() && (text[split] & 0xC0) == 0x80) continue;
        const std::string_view whole(text);
        EXPECT_EQ(Written({whole.substr(0, split), whole.substr(split)}), expected)
            << "piece " << piece.text << " at " << at << " split at " << split;
      }
    }
  }
}

TEST(LineWriter, NoSpaceAtEitherEnd) {
  EXPECT_EQ(Written({"  " + kProse + " \xC2\xA0 "}), kProse);
  EXPECT_EQ(Written({"\xE3\x80\x80", kProse, "   ", "\t"}), kProse);
}

TEST(TextMeasure, CountsAlikeAtEveryPlace) {
  const article::TextMeasure prose = article::Measure(kProse);
  ASSERT_EQ(prose.chars, 51u);
  for (const Piece& piece : kPieces) {
    for (size_t at = 0; at <= 40; ++at) {
      const std::string text = std::string(at, 'x') + piece.text + kProse;
      const article::TextMeasure m = article::Measure(text);
      EXPECT_EQ(m.chars, at + piece.chars + prose.chars) << "piece " << piece.text << " at " << at;
      EXPECT_EQ(m.punctuation, piece.punctuation) << "piece " << piece.text << " at " << at;
      // At the text's end, with no bytes after it to read.
      const article::TextMeasure end = article::Measure(std::string(at, 'x') + piece.text);
      EXPECT_EQ(end.chars, at + piece.chars) << "piece " << piece.text << " ending " << at;
      EXPECT_EQ(end.punctuation, piece.punctuation) << "piece " << piece.text << " ending " << at;
    }
  }
}

TEST(TextMeasure, CountsTextsOfThousandsOfBytes) {
  struct Case {
    std::string piece;
    std::uint32_t chars, punctuation;  // of each copy
  };
  const Case cases[] = {
      {kProse + ", ", 52, 1},
      {"\xE3\x80\x82", 1, 1},               // 。
      {"\xE6\x96\xB0 \xE3\x80\x80", 1, 0},  // 新, a space and an ideographic space
      // Every byte of one kind: the most each byte of a sum of sixteen holds.
      {".", 1, 1},
      {"\x80", 0, 0},
  };
  for (const Case& c : cases) {
    for (const size_t copies : {1, 100, 1000, 2000, 8000}) {
      std::string text;
      for (size_t i = 0; i < copies; ++i) text += c.piece;
      const article::TextMeasure m = article::Measure(text);
      EXPECT_EQ(m.chars, c.chars * copies) << c.piece << " x" << copies;
      EXPECT_EQ(m.punctuation, c.punctuation * copies) << c.piece << " x" << copies;
    }
  }
}

}  // namespace
