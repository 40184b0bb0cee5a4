// The fast path of the tokenizer's tag states: a tag of the usual shape read
// in one pass.
#include <string_view>

#include "html/tokenizer_impl.h"

namespace html {
using namespace tokenizer_detail;

// Fast path of the tag open, end tag open, tag name and attribute states.
//
// It applies to a tag of the usual shape, whole in the input: a letter,
// then ASCII letters, digits and "-_:." for the name, ended by whitespace,
// '>' or "/>"; at most KeptAttributeNames::kLinearScan attributes, each a
// name of those bytes with no value, a quoted value free of '&' and NUL
// followed by whitespace, '>' or '/', or a non-empty unquoted value free of
// '&', quotes, '<', '=', '`' and NUL ended by whitespace or '>'; a '/' only
// right before the closing '>'. `pos` is at the name's first letter. Such a
// tag gives the same token as the states would, attributes dropped by the
// same duplicate-attribute rule, and is read in one pass with names and
// values left in the input. For any other shape it returns false with
// nothing emitted, and the states read the tag from its '<'.
bool Tokenizer::Impl::TagFastPath(bool end) {
  // Only names with capitals are lowered into attr_bytes; views are made at
  // the end, once the buffer has stopped growing, and the duplicate-attribute
  // rule is applied to the complete names there.
  attr_bytes.clear();
  fast_pieces.clear();
  kept_names.Clear();
  auto view = [&](const FastPiece& p) {
    return std::string_view((p.owned ? attr_bytes.data() : in) + p.begin, p.length);
  };
  // Pieces are filled field by field in place: building one aside and
  // copying it costs a stalled load on every attribute.
  auto read_name = [&](size_t& i, FastPiece& out) {
    const size_t begin = i;
    bool lowered = false;
    for (; i < size; ++i) {
      const auto c = static_cast<unsigned char>(in[i]);
      const char lower = kFastName.lower[c];
      if (lower == 0) break;
      lowered |= lower != static_cast<char>(c);
    }
    out.length = i - begin;
    out.owned = lowered;
    out.begin = begin;
    if (!lowered) return;
    out.begin = attr_bytes.size();
    for (size_t k = begin; k < i; ++k) {
      attr_bytes.push_back(kFastName.lower[static_cast<unsigned char>(in[k])]);
    }
  };
  auto ends_name = [&](size_t i) {
    return i < size && (IsWhitespace(in[i]) || in[i] == '>' || in[i] == '/');
  };

  size_t i = pos;
  FastPiece name;
  read_name(i, name);
  if (!ends_name(i)) return false;
  bool closing_slash = false;
  for (;;) {
    while (i < size && IsWhitespace(in[i])) ++i;
    if (i >= size) return false;
    if (in[i] == '>') {
      ++i;
      break;
    }
    if (in[i] == '/') {
      if (i + 1 >= size || in[i + 1] != '>') return false;
      closing_slash = true;
      i += 2;
      break;
    }
    if (kFastName.lower[static_cast<unsigned char>(in[i])] == 0) return false;
    // Should a long tag turn out not to be of the usual shape, the work
    // done here is lost: that loss stays small.
    if (fast_pieces.size() >= 2 * KeptAttributeNames::kLinearScan) return false;
    const size_t n = fast_pieces.size();
    fast_pieces.resize(n + 2);
    read_name(i, fast_pieces[n]);
    FastPiece& value = fast_pieces[n + 1];
    value.owned = false;
    value.length = 0;
    value.begin = i;
    if (i >= size) return false;
    if (in[i] != '=') {
      if (!ends_name(i)) return false;
    } else if (++i < size && (in[i] == '"' || in[i] == '\'')) {
      const size_t close = FindStop(in, i + 1, size, in[i], '&');
      if (close >= size || in[close] != in[i]) return false;
      value.begin = i + 1;
      value.length = close - i - 1;
      i = close + 1;
      if (!ends_name(i)) return false;
    } else {
      const size_t stop = Scan(i, kStopUnquoted);
      if (stop == i || stop >= size || !(IsWhitespace(in[stop]) || in[stop] == '>')) return false;
      value.begin = i;
      value.length = stop - i;
      i = stop;
    }
  }

  ResetOther(end ? TokenType::kEndTag : TokenType::kStartTag);
  other.name = view(name);
  other.self_closing = closing_slash;
  if (!end) {
    auto kept_name = [&](size_t k) { return other.attributes[k].name; };
    for (size_t k = 0; k < fast_pieces.size(); k += 2) {
      const std::string_view attr_name = view(fast_pieces[k]);
      if (kept_names.Keep(attr_name, kept_name)) {
        other.attributes.push_back(Attribute{attr_name, view(fast_pieces[k + 1])});
      }
    }
    last_start_tag.assign(other.name);
  }
  pos = i;
  return true;
}

}  // namespace html
