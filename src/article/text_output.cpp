#include "article/text_output.h"

#include <array>
#include <string_view>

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

// Builds lines out of runs of text and breaks.
class LineWriter {
 public:
  void Text(std::string_view text) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
      const size_t white = WhiteAt(text, i);
      if (white > 0) {
        space_ = in_line_;
        i += white;
        continue;
      }
      // A run up to the next white space goes in at once.
      size_t end = i + 1;
      while (end < n && WhiteAt(text, end) == 0) ++end;
      if (space_) out_ += ' ';
      space_ = false;
      in_line_ = true;
      out_.append(text.substr(i, end - i));
      i = end;
    }
  }
  // White space between cells of a row.
  void Space() { space_ = in_line_; }
  void Break() {
    if (in_line_) out_ += '\n';
    in_line_ = false;
    space_ = false;
  }
  std::string Take() {
    if (!out_.empty() && out_.back() == '\n') out_.pop_back();
    return std::move(out_);
  }

 private:
  std::string out_;
  bool in_line_ = false;  // the last line has text
  bool space_ = false;    // white space seen since that text
};

// Table cells of one row share its line.
bool BreaksLine(const html::Node* node) {
  return IsBlock(node) && !node->Is(html::Tag::kTd) && !node->Is(html::Tag::kTh);
}

}  // namespace

std::string Lines(const std::vector<Entry>& entries, const std::vector<std::uint32_t>& roots,
                  const std::function<bool(std::uint32_t)>& leave_out) {
  LineWriter writer;
  std::vector<std::uint32_t> open_blocks;  // the ends of the blocks entered
  for (const std::uint32_t root : roots) {
    for (std::uint32_t i = root; i < entries[root].end;) {
      while (!open_blocks.empty() && open_blocks.back() <= i) {
        open_blocks.pop_back();
        writer.Break();
      }
      const Entry& e = entries[i];
      if (i != root && leave_out(i)) {
        i = e.end;
        continue;
      }
      if (e.node->kind() == html::NodeKind::kText) {
        writer.Text(e.node->data());
      } else if (e.node->Is(html::Tag::kBr)) {
        writer.Break();
      } else if (e.node->Is(html::Tag::kTd) || e.node->Is(html::Tag::kTh)) {
        writer.Space();
      } else if (BreaksLine(e.node)) {
        writer.Break();
        open_blocks.push_back(e.end);
      }
      ++i;
    }
    open_blocks.clear();
    writer.Break();
  }
  return writer.Take();
}

}  // namespace article
