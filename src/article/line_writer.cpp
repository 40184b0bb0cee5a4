#include "article/line_writer.h"

#include <array>
#include <functional>

#include "article/block_tree.h"
#include "html/tag.h"

namespace article {

namespace {

// Bytes that may start white space: ASCII white space, and the lead bytes
// of the no-break space (C2 A0) and the ideographic space (E3 80 80).
constexpr std::array<bool, 256> kMayStartWhite = [] {
  std::array<bool, 256> may{};
  for (unsigned char c : {' ', '\t', '\n', '\r', '\f', '\xC2', '\xE3'}) may[c] = true;
  return may;
}();

// The length of the white space that starts text[i]; 0 for anything else.
size_t WhiteAt(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (!kMayStartWhite[c]) return 0;
  if (c == 0xC2) return i + 1 < text.size() && text[i + 1] == '\xA0' ? 2 : 0;
  if (c == 0xE3) {
    return i + 2 < text.size() && text[i + 1] == '\x80' && text[i + 2] == '\x80' ? 3 : 0;
  }
  return 1;
}

bool IsCell(const html::Node* node) { return node->Is(html::Tag::kTd) || node->Is(html::Tag::kTh); }

}  // namespace

void LineWriter::Text(std::string_view text) {
  // Written byte by byte into room made at once: a text is mostly short
  // words, and appending each on its own would cost more than copying it.
  // The state is kept in locals, which the writes cannot alias.
  const size_t start = out_.size();
  out_.resize(start + text.size() + 1);  // at most one space more than the text
  char* const begin = out_.data();
  char* w = begin + start;
  bool space = space_;
  bool in_line = in_line_;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const char c = text[i];
    if (kMayStartWhite[static_cast<unsigned char>(c)]) {
      if (const size_t white = WhiteAt(text, i); white > 0) {
        space = in_line;
        i += white;
        continue;
      }
    }
    *w = ' ';
    w += space;
    space = false;
    in_line = true;
    *w++ = c;
    ++i;
  }
  space_ = space;
  in_line_ = in_line;
  out_.resize(static_cast<size_t>(w - begin));
}

bool LineWriter::Enter(const html::Node* element) {
  if (element->Is(html::Tag::kBr)) {
    Break();
    return false;
  }
  if (!IsBlock(element)) return false;
  // Table cells of one row share its line.
  if (IsCell(element)) {
    space_ = in_line_;
    return false;
  }
  Break();
  return true;
}

void LineWriter::EndLine() {
  if (drop_repeated_lines_ && out_.size() - line_start_ >= kMinRepeatedLine) {
    const std::string_view line(out_.data() + line_start_, out_.size() - line_start_);
    if (!lines_.insert(std::hash<std::string_view>{}(line)).second) {
      out_.resize(line_start_);
      return;
    }
  }
  out_ += '\n';
  line_start_ = out_.size();
}

std::string LineWriter::Take() {
  Break();
  if (!out_.empty() && out_.back() == '\n') out_.pop_back();
  return std::move(out_);
}

}  // namespace article
