#include "openai/request_body.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace openai {

namespace {

constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";       // U+2028
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";  // U+2029

// Where escaped bytes go: a text that grows, or a count of them.
struct TextSink {
  std::string& out;
  void Add(std::string_view bytes) { out.append(bytes); }
  void Add(char c) { out.push_back(c); }
};
struct CountSink {
  uint64_t bytes = 0;
  void Add(std::string_view more) { bytes += more.size(); }
  void Add(char) { ++bytes; }
};

template <typename Sink>
void AddEscapedAscii(Sink& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"':
      out.Add("\\\"");
      return;
    case '\\':
      out.Add("\\\\");
      return;
    case '\n':
      out.Add("\\n");
      return;
    case '\r':
      out.Add("\\r");
      return;
    case '\t':
      out.Add("\\t");
      return;
    case '<':
      out.Add("\\u003c");
      return;
    case '>':
      out.Add("\\u003e");
      return;
    case '&':
      out.Add("\\u0026");
      return;
  }
  if (c < 0x20) {
    const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
    out.Add(std::string_view(escaped, sizeof escaped));
    return;
  }
  out.Add(static_cast<char>(c));
}

// Escapes the first character (or stray byte) of `text` and takes it off.
template <typename Sink>
void AddEscapedUnit(Sink& out, std::string_view& text) {
  const auto c = static_cast<unsigned char>(text.front());
  if (c < 0x80) {
    AddEscapedAscii(out, c);
    text.remove_prefix(1);
    return;
  }
  std::size_t length = base::Utf8SequenceLength(text);
  if (length == 0) {
    out.Add("\\ufffd");
    text.remove_prefix(1);
    return;
  }
  std::string_view sequence = text.substr(0, length);
  if (sequence == kLineSeparator) {
    out.Add("\\u2028");
  } else if (sequence == kParagraphSeparator) {
    out.Add("\\u2029");
  } else {
    out.Add(sequence);
  }
  text.remove_prefix(length);
}

// ASCII bytes written as they are.
constexpr auto kPlainAscii = [] {
  std::array<bool, 128> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = true;
  for (unsigned char c : {'"', '\\', '<', '>', '&'}) plain[c] = false;
  return plain;
}();

// The length of the valid UTF-8 sequence of two to four bytes at `p`
// (before `end`), 0 when there is none: the well-formed byte sequences of
// the Unicode standard (table 3-7), checked inline since most of a Chinese
// text is such sequences.
size_t MultiByteLength(const unsigned char* p, const unsigned char* end) {
  const auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  const size_t left = static_cast<size_t>(end - p);
  const unsigned char c = p[0];
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(p[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !cont(p[2])) return 0;
    const unsigned char low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    return p[1] >= low && p[1] <= high ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !cont(p[2]) || !cont(p[3])) return 0;
    const unsigned char low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
    return p[1] >= low && p[1] <= high ? 4 : 0;
  }
  return 0;
}

// How many bytes at the start of `text` are written as they are: plain
// ASCII and valid UTF-8 sequences other than U+2028 and U+2029. A sequence
// cut off by the end of `text` ends the run.
size_t PlainPrefix(std::string_view text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = begin + text.size();
  const unsigned char* p = begin;
  while (p < end) {
    if (*p < 0x80) {
      if (!kPlainAscii[*p]) break;
      ++p;
      continue;
    }
    const size_t length = MultiByteLength(p, end);
    if (length == 0) break;
    if (length == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) break;
    p += length;
  }
  return static_cast<size_t>(p - begin);
}

// Escapes the start of `text`, a run of plain bytes or else one unit, and
// takes it off.
template <typename Sink>
void AddEscapedStep(Sink& out, std::string_view& text) {
  if (const size_t plain = PlainPrefix(text); plain > 0) {
    out.Add(text.substr(0, plain));
    text.remove_prefix(plain);
    return;
  }
  AddEscapedUnit(out, text);
}

template <typename Sink>
void AddEscaped(Sink& out, std::string_view text) {
  while (!text.empty()) AddEscapedStep(out, text);
}

void AppendJsonString(std::string& out, std::string_view text) {
  TextSink sink{out};
  out += '"';
  AddEscaped(sink, text);
  out += '"';
}

// A piece of a streamed body: JSON as it is, or a text to escape.
struct Piece {
  std::string_view text;
  bool escaped = false;
};

// The pieces of the body WriteRequestBody() writes for one message whose
// content is `content` joined.
std::vector<Piece> BodyPieces(std::string_view model, std::string_view role,
                              const std::vector<std::string_view>& content) {
  std::vector<Piece> pieces = {{"{\"model\":\""},
                               {model, true},
                               {"\",\"messages\":[{\"role\":\""},
                               {role, true},
                               {"\",\"content\":\""}};
  for (std::string_view part : content) pieces.push_back({part, true});
  pieces.push_back({"\"}]}"});
  return pieces;
}

// Escapes a chunk at a time into a buffer of its own, whatever the text's size.
class StreamedReader final : public net::BodyReader {
 public:
  explicit StreamedReader(const std::vector<Piece>& pieces) : pieces_(pieces) {
    if (!pieces_.empty()) rest_ = pieces_.front().text;
    buffer_.reserve(kChunk + 8);  // a unit past the chunk: 6 bytes at most
  }

  size_t Read(char* out, size_t room) override {
    size_t written = 0;
    while (written < room) {
      if (at_ == buffer_.size() && !Refill()) break;
      const size_t n = std::min(room - written, buffer_.size() - at_);
      std::memcpy(out + written, buffer_.data() + at_, n);
      at_ += n;
      written += n;
    }
    return written;
  }

 private:
  static constexpr size_t kChunk = size_t{64} * 1024;

  bool Refill() {
    buffer_.clear();
    at_ = 0;
    TextSink sink{buffer_};
    while (buffer_.size() < kChunk) {
      if (rest_.empty()) {
        if (++index_ >= pieces_.size()) break;
        rest_ = pieces_[index_].text;
        continue;
      }
      if (pieces_[index_].escaped) {
        // A run of plain bytes at most as long as the room left; a unit cut
        // off by that bound goes whole.
        std::string_view run = rest_.substr(0, kChunk - buffer_.size());
        const size_t plain = PlainPrefix(run);
        if (plain > 0) {
          buffer_.append(run.substr(0, plain));
          rest_.remove_prefix(plain);
        } else {
          AddEscapedUnit(sink, rest_);
        }
      } else {
        const std::string_view bytes = rest_.substr(0, kChunk - buffer_.size());
        buffer_.append(bytes);
        rest_.remove_prefix(bytes.size());
      }
    }
    return !buffer_.empty();
  }

  const std::vector<Piece>& pieces_;
  size_t index_ = 0;
  std::string_view rest_;  // what is left of pieces_[index_]
  std::string buffer_;
  size_t at_ = 0;  // the next byte of buffer_ to hand out
};

class StreamedBody final : public net::BodySource {
 public:
  StreamedBody(std::string model, std::string role, std::vector<std::string_view> content)
      : model_(std::move(model)), role_(std::move(role)), content_(std::move(content)) {
    pieces_ = BodyPieces(model_, role_, content_);
    CountSink count;
    for (const Piece& piece : pieces_) {
      if (piece.escaped) {
        AddEscaped(count, piece.text);
      } else {
        count.Add(piece.text);
      }
    }
    size_ = count.bytes;
  }
  uint64_t size() const override { return size_; }
  std::unique_ptr<net::BodyReader> Open() const override {
    return std::make_unique<StreamedReader>(pieces_);
  }

 private:
  const std::string model_, role_;
  const std::vector<std::string_view> content_;
  std::vector<Piece> pieces_;  // into the members above and the caller's texts
  uint64_t size_ = 0;
};

}  // namespace

std::string WriteRequestBody(const ChatCompletionRequest& request) {
  // An estimate that spares reallocations, not a limit: escapes can lengthen a text, a '<' from
  // one byte to six, and the string then grows.
  std::size_t expected = 64 + request.model.size();
  for (const ChatMessage& message : request.messages) {
    expected += 32 + message.role.size() + message.content.size();
  }
  std::string body;
  body.reserve(expected);
  body += "{\"model\":";
  AppendJsonString(body, request.model);
  body += ",\"messages\":[";
  for (std::size_t i = 0; i < request.messages.size(); ++i) {
    if (i > 0) body += ',';
    body += "{\"role\":";
    AppendJsonString(body, request.messages[i].role);
    body += ",\"content\":";
    AppendJsonString(body, request.messages[i].content);
    body += '}';
  }
  body += "]}";
  return body;
}

std::shared_ptr<const net::BodySource> StreamRequestBody(std::string model, std::string role,
                                                         std::vector<std::string_view> content) {
  return std::make_shared<StreamedBody>(std::move(model), std::move(role), std::move(content));
}

}  // namespace openai
