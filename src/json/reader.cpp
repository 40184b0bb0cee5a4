/*
 * A pull reader for JSON: each call to Next checks and returns one token, while expect_ records
 * what may come next and open_ holds the brackets still open. Scanning only validates and marks a
 * slice of the input, and escapes are decoded later, when Text or AppendText asks for the current
 * token. The first failure is kept with its message and repeated by later calls. The free
 * functions at the end interpret the digits of a number token, using nlohmann::json where plain
 * digits are not enough.
 */
#include "json/reader.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/utf8.h"

namespace json {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns -1 for anything but a hex digit, which callers use as their validity test.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The UTF-16 code unit of the escape "\uXXXX" at the start of `text`, if
// that is one.
std::optional<unsigned> EscapedUnit(std::string_view text) {
  if (text.size() < 6 || text[0] != '\\' || text[1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (char c : text.substr(2, 4)) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  return unit;
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends one escape, already checked, from the start of `raw`; returns
// the bytes it took.
std::size_t DecodeEscape(std::string_view raw, std::string& out) {
  // Relies on ScanText having accepted the escape, so raw[1] exists and "u" is followed by four
  // hex digits.
  switch (raw[1]) {
    case 'b':
      out += '\b';
      return 2;
    case 'f':
      out += '\f';
      return 2;
    case 'n':
      out += '\n';
      return 2;
    case 'r':
      out += '\r';
      return 2;
    case 't':
      out += '\t';
      return 2;
    case 'u':
      break;
    default:  // " \ /
      out += raw[1];
      return 2;
  }
  const unsigned unit = *EscapedUnit(raw);
  if (IsHighSurrogate(unit)) {
    // The first escape takes six bytes, so a partner would start right after it. At the end of the
    // text the remainder is empty and there is no partner.
    std::optional<unsigned> low = EscapedUnit(raw.substr(6));
    if (low && IsLowSurrogate(*low)) {
      base::AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (*low - 0xDC00), out);
      return 12;
    }
  }
  // A lone half cannot be written as UTF-8. Only its own six bytes are consumed, so an escape that
  // follows a lone high half is decoded in its own right.
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
    out += base::kReplacementCharacter;  // half a pair
  } else {
    base::AppendUtf8(unit, out);
  }
  return 6;
}

// The text between a JSON string's quotes, already checked, decoded. Runs
// of valid UTF-8 are copied whole.
void Decode(std::string_view raw, std::string& out) {
  // Bytes from run up to i are good but not yet copied. They are flushed only when an escape or a
  // bad byte interrupts them, and once more at the end.
  std::size_t run = 0;  // where the bytes not yet copied begin
  std::size_t i = 0;
  while (i < raw.size()) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c < 0x80 && c != '\\') {
      ++i;
      continue;
    }
    if (c != '\\') {
      // A length of zero means no valid sequence starts here. Control then falls through to
      // replace this single byte and try again at the next one.
      if (std::size_t length = base::Utf8SequenceLength(raw.substr(i))) {
        i += length;
        continue;
      }
    }
    out.append(raw.substr(run, i - run));
    if (c == '\\') {
      i += DecodeEscape(raw.substr(i), out);
    } else {
      out += base::kReplacementCharacter;
      ++i;
    }
    // The new run starts after what was just replaced, so the raw escape or bad byte is never
    // copied.
    run = i;
  }
  out.append(raw.substr(run));
}

// The character at the start of `text`, quoted for a description.
std::string QuotedCharacter(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto c = static_cast<unsigned char>(text.front());
  switch (c) {
    case '\'':
      return "'\\''";
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    case '\t':
      return "'\\t'";
  }
  if (c >= 0x20 && c < 0x7F) return std::string{'\'', static_cast<char>(c), '\''};
  // A valid multi-byte character is shown whole. A control byte or a broken sequence is shown as
  // hex, so 0x01 reads '\x01'.
  std::size_t length = c >= 0x80 ? base::Utf8SequenceLength(text) : 0;
  if (length > 0) return "'" + std::string(text.substr(0, length)) + "'";
  return std::string{'\'', '\\', 'x', kHex[c >> 4], kHex[c & 0xF], '\''};
}

// The bytes that end a run of plain text between quotes: the closing quote,
// an escape, or a byte below 0x20 (not allowed there).
struct TextByteClass {
  // Indexed by unsigned byte value, hence the casts. The table is built at compile time and lets
  // ScanText classify a byte with one lookup.
  bool special[256] = {};
  constexpr TextByteClass() {
    for (int c = 0; c < 0x20; ++c) special[c] = true;
    special[static_cast<unsigned char>('"')] = true;
    special[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr TextByteClass kTextBytes;

}  // namespace

Reader::Reader(std::string_view input) : input_(input) {
  // Skips the mark by moving the position, not by trimming the input, so byte numbers in messages
  // still count it.
  if (input_.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
}

Token Reader::FailAt(std::size_t at) {
  // A position past the input has no character to quote, so it is reported as an unexpected end
  // instead.
  if (at >= input_.size()) return FailAtEnd();
  failed_ = true;
  // Positions in the message count from 1: an error at index 0 is "at byte 1".
  failure_ = "invalid character " + QuotedCharacter(input_.substr(at)) + " at byte " +
             std::to_string(at + 1) + " of the JSON input";
  return Token::kFailed;
}

Token Reader::FailAtEnd() {
  failed_ = true;
  failure_ = "unexpected end of JSON input";
  return Token::kFailed;
}

void Reader::SkipWhiteSpace() {
  while (at_ < input_.size() && IsWhiteSpace(input_[at_])) ++at_;
}

Token Reader::Next() {
  // A failure is final. Once the top-level value is complete, further calls return kEnd without
  // reading any more input.
  if (failed_) return Token::kFailed;
  if (done_) return Token::kEnd;
  SkipWhiteSpace();
  if (at_ >= input_.size()) return FailAtEnd();
  const char c = input_[at_];
  switch (expect_) {
    case Expect::kValue:
      return Value();
    // A closing bracket is accepted only straight after the opening one. After a comma another
    // value is required, so "[1,]" fails at the bracket.
    case Expect::kValueOrEnd:
      if (c == ']') return Close(Token::kEndArray);
      return Value();
    case Expect::kKeyOrEnd:
      if (c == '}') return Close(Token::kEndObject);
      return Key();
    case Expect::kKey:
      return Key();
    // The colon is not a token of its own: it is consumed here, and the same call returns the
    // value after it.
    case Expect::kColon:
      if (c != ':') return FailAt(at_);
      ++at_;
      SkipWhiteSpace();
      if (at_ >= input_.size()) return FailAtEnd();
      return Value();
    case Expect::kCommaOrEnd:
      if (c == ',') {
        ++at_;
        SkipWhiteSpace();
        if (at_ >= input_.size()) return FailAtEnd();
        // The innermost open bracket decides what a comma introduces: a key in an object, a value
        // in an array. Calling Key directly also rejects "}" after a comma.
        if (open_.back() == '{') return Key();
        return Value();
      }
      if (c == (open_.back() == '{' ? '}' : ']')) {
        return Close(open_.back() == '{' ? Token::kEndObject : Token::kEndArray);
      }
      return FailAt(at_);
  }
  return FailAt(at_);
}

// The closing bracket completes the container, which is itself a value in its parent. The pop must
// come before AfterValue, which looks at the parent's level.
Token Reader::Close(Token token) {
  ++at_;
  open_.pop_back();
  return AfterValue(token);
}

Token Reader::AfterValue(Token token) {
  // No open bracket means that the value just read was the top-level one.
  if (open_.empty()) {
    done_ = true;
  } else {
    expect_ = Expect::kCommaOrEnd;
  }
  return token;
}

Token Reader::Key() {
  if (input_[at_] != '"') return FailAt(at_);
  if (!ScanText()) return Token::kFailed;
  expect_ = Expect::kColon;
  return Token::kKey;
}

// Expects at_ to be on an existing byte, which Next has checked. Scalars finish through
// AfterValue, while an opening bracket sets its own expectation, as its value is not complete yet.
Token Reader::Value() {
  switch (input_[at_]) {
    case '{':
      ++at_;
      open_.push_back('{');
      expect_ = Expect::kKeyOrEnd;
      return Token::kBeginObject;
    case '[':
      ++at_;
      open_.push_back('[');
      expect_ = Expect::kValueOrEnd;
      return Token::kBeginArray;
    case '"':
      if (!ScanText()) return Token::kFailed;
      return AfterValue(Token::kText);
    case 't':
      if (!ScanLiteral("true")) return Token::kFailed;
      return AfterValue(Token::kTrue);
    case 'f':
      if (!ScanLiteral("false")) return Token::kFailed;
      return AfterValue(Token::kFalse);
    case 'n':
      if (!ScanLiteral("null")) return Token::kFailed;
      return AfterValue(Token::kNull);
  }
  if (input_[at_] == '-' || base::IsAsciiDigit(input_[at_])) {
    if (!ScanNumber()) return Token::kFailed;
    return AfterValue(Token::kNumber);
  }
  return FailAt(at_);
}

// Fails at the first byte that differs, so "nulx" is reported at the x, and "nul" as an unexpected
// end. What follows the literal is left for the next call to judge.
bool Reader::ScanLiteral(std::string_view literal) {
  for (char expected : literal) {
    if (at_ >= input_.size()) return FailAtEnd(), false;
    if (input_[at_] != expected) return FailAt(at_), false;
    ++at_;
  }
  return true;
}

bool Reader::ScanNumber() {
  const std::size_t start = at_;
  const std::size_t size = input_.size();
  // Consumes one or more digits. It is used for the whole part, the fraction and the exponent, so
  // "1.", "-" and "2e" all fail.
  auto digits = [&]() {
    if (at_ >= size) return FailAtEnd(), false;
    if (!base::IsAsciiDigit(input_[at_])) return FailAt(at_), false;
    while (at_ < size && base::IsAsciiDigit(input_[at_])) ++at_;
    return true;
  };
  if (input_[at_] == '-') ++at_;
  if (at_ < size && input_[at_] == '0') {
    ++at_;  // no digits may follow a leading zero: they start the next token
  } else if (!digits()) {
    return false;
  }
  if (at_ < size && input_[at_] == '.') {
    ++at_;
    if (!digits()) return false;
  }
  if (at_ < size && (input_[at_] == 'e' || input_[at_] == 'E')) {
    ++at_;
    if (at_ < size && (input_[at_] == '+' || input_[at_] == '-')) ++at_;
    if (!digits()) return false;
  }
  // The number is kept as written. No value is computed and no range is checked here, so even
  // 1e999 is a valid token.
  token_ = input_.substr(start, at_ - start);
  return true;
}

bool Reader::ScanText() {
  // The slice starts after the opening quote and ends before the closing one, so an empty string
  // gives an empty token.
  const std::size_t start = ++at_;  // past the opening quote
  const std::size_t size = input_.size();
  bool escaped_any = false;
  // Collecting the bytes with OR avoids a branch per byte. One test after the loop then tells
  // whether any was outside ASCII.
  unsigned char high = 0;  // any byte from 0x80 up sets the top bit
  for (;;) {
    while (at_ < size && !kTextBytes.special[static_cast<unsigned char>(input_[at_])]) {
      high |= static_cast<unsigned char>(input_[at_]);
      ++at_;
    }
    if (at_ >= size) return FailAtEnd(), false;
    const auto c = static_cast<unsigned char>(input_[at_]);
    if (c == '"') break;
    if (c < 0x20) return FailAt(at_), false;
    // An escape.
    escaped_any = true;
    if (at_ + 1 >= size) return FailAtEnd(), false;
    const char escaped = input_[at_ + 1];
    if (escaped == 'u') {
      // The four hex digits are checked one at a time so that a failure names the exact byte.
      // Surrogates are not paired here: a lone half is accepted and replaced on decoding.
      for (std::size_t i = at_ + 2; i < at_ + 6; ++i) {
        if (i >= size) return FailAtEnd(), false;
        if (HexValue(input_[i]) < 0) return FailAt(i), false;
      }
      at_ += 6;
      continue;
    }
    switch (escaped) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        at_ += 2;
        // Continues the outer scanning loop, not the switch, so the line after the switch is
        // reached only for an unknown escape.
        continue;
    }
    return FailAt(at_ + 1), false;
  }
  token_ = input_.substr(start, at_ - start);
  // Bytes that are not ASCII are checked when the text is decoded.
  plain_text_ = !escaped_any && (high & 0x80) == 0;
  ++at_;  // past the closing quote
  return true;
}

// Skips to the end of the innermost open container, its closing bracket included. Called just
// after "[" in "[1,[2],3]", depth is 1, and the inner array takes the size to 2 and back to 1
// before the last bracket ends the loop. A container must be open, since the loop stops when the
// size falls below depth.
bool Reader::SkipRest() {
  const std::size_t depth = open_.size();
  while (open_.size() >= depth) {
    if (Next() == Token::kFailed) return false;
  }
  return true;
}

std::string_view Reader::Text() {
  // Plain text is returned as a view of the input without copying. Otherwise the view points into
  // decoded_, which the next call that decodes overwrites.
  if (plain_text_) return token_;
  decoded_.clear();
  Decode(token_, decoded_);
  return decoded_;
}

void Reader::AppendText(std::string& out) const {
  // Writes straight to the caller's string, leaving decoded_ and any view of it untouched.
  if (plain_text_) {
    out.append(token_);
  } else {
    Decode(token_, out);
  }
}

namespace {

// The number as a JSON writer would read it; nothing when out of range.
std::optional<nlohmann::json> NumberValue(std::string_view digits) {
  try {
    // The parser throws for a number too large for a double, such as 1e999, and for text that is
    // not JSON. Both become an empty result.
    return nlohmann::json::parse(digits);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> DescribeNumber(std::string_view digits) {
  std::optional<nlohmann::json> value = NumberValue(digits);
  if (!value) return std::nullopt;
  // Gives the library's own spelling, not the input's: "1E2" is read as a double and comes back as
  // "100.0".
  return value->dump();
}

std::optional<bool> IsInt64(std::string_view digits) {
  // Up to 18 digits without a fraction or an exponent always fit.
  std::string_view magnitude = digits.starts_with('-') ? digits.substr(1) : digits;
  // The largest such number, eighteen nines, is below the limit of about 9.22e18, and the same
  // holds for its negative.
  if (!magnitude.empty() && magnitude.size() <= 18 &&
      magnitude.find_first_not_of("0123456789") == std::string_view::npos) {
    return true;
  }
  std::optional<nlohmann::json> value = NumberValue(digits);
  if (!value) return std::nullopt;
  // The library holds non-negative integers as unsigned, so they need the upper bound check:
  // 9223372036854775808 gives false. A fraction or an exponent makes a double, so 1e3 gives false
  // too.
  return value->is_number_integer() &&
         (!value->is_number_unsigned() ||
          value->get<std::uint64_t>() <=
              static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

// Accepts any spelling of a whole number from 0 to the int64 maximum, so "1e3" gives 1000, while
// "1.5" and "-5" give nothing.
std::optional<std::uint64_t> WholeCount(std::string_view digits) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::int64_t>::max();
  // Plain digits, as services write counts, are read without the parser.
  if (!digits.empty() && digits.size() <= 18 &&
      digits.find_first_not_of("0123456789") == std::string_view::npos) {
    std::uint64_t n = 0;
    // Cannot overflow, as eighteen digits stay well inside 64 bits.
    for (char c : digits) n = n * 10 + static_cast<std::uint64_t>(c - '0');
    return n;
  }
  std::optional<nlohmann::json> value = NumberValue(digits);
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n <= kMost) return n;
    return std::nullopt;
  }
  if (value->is_number_integer()) {
    // Only -0 reaches here as a count.
    if (value->get<std::int64_t>() == 0) return 0;
    return std::nullopt;
  }
  // Reached for numbers with a fraction or exponent, and for integers too long for 64 bits, which
  // the library also reads as doubles.
  const double d = value->get<double>();
  // 2^63 is the first double past the range.
  if (!(d >= 0) || d >= 9223372036854775808.0 || std::floor(d) != d) return std::nullopt;
  return static_cast<std::uint64_t>(d);
}

}  // namespace json
