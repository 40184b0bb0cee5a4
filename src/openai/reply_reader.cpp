#include "openai/reply_reader.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "openai/json_input.h"
#include "openai/json_walk.h"

namespace openai {

namespace {

using Token = JsonToken;

// Where a value stands in the reply, spelled out only for a description.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;   // a member's name; empty for an element
  std::size_t index = 0;  // an element's index

  Path Member(std::string_view name) const { return Path{this, name, 0}; }
  Path Element(std::size_t i) const { return Path{this, {}, i}; }

  // "choices[0].message.content"; empty for the whole value.
  std::string Spell() const {
    if (parent == nullptr) return "";
    std::string spelled = parent->Spell();
    if (key.empty()) return spelled + "[" + std::to_string(index) + "]";
    if (!spelled.empty()) spelled += '.';
    spelled += key;
    return spelled;
  }
};

// A known member of the wrong kind, described only if it is the one reported.
struct Mismatch {
  std::string path;  // empty for the whole value
  Token found;       // the value's first token
  std::string digits;
  std::string_view expected;

  std::string Text() const {
    std::string kind;
    switch (found) {
      case Token::kNull:
        kind = "null";
        break;
      case Token::kTrue:
      case Token::kFalse:
        kind = "a boolean";
        break;
      case Token::kNumber:
        kind = "the number " + DescribeNumber(digits).value_or(digits);
        break;
      case Token::kText:
        kind = "a text";
        break;
      case Token::kBeginArray:
        kind = "an array";
        break;
      default:
        kind = "an object";
    }
    return "cannot read the reply: " + (path.empty() ? std::string("the JSON value") : path) +
           " is " + kind + ", not " + std::string(expected);
  }
};

// What reading one value found wrong in it, if anything. Held by pointer:
// outcomes are made for every value and almost always stay empty.
using Outcome = std::unique_ptr<Mismatch>;

// The outcomes of an object's known members in the order they are checked;
// each member's last value sets its own.
template <std::size_t N>
struct Checks {
  std::array<Outcome, N> outcomes;

  Outcome& operator[](int index) { return outcomes[static_cast<std::size_t>(index)]; }
  Outcome First() {
    for (Outcome& outcome : outcomes) {
      if (outcome) return std::move(outcome);
    }
    return nullptr;
  }
};

// Reads a reply, one known member at a time. Each Read*() takes the first
// token of a value and reads the value whole, noting in `out` what is wrong
// with it; false means that reading cannot go on (the input is not JSON or
// a number is out of range).
class ReplyWalker {
 public:
  explicit ReplyWalker(std::string_view body) : in_(body) {}

  ReplyProblem problem() const { return problem_; }

  base::Result<ChatCompletionReply> Read() {
    const Path root;
    const Token first = in_.Next();
    if (first == Token::kNull) return std::move(reply_);
    if (first != Token::kBeginObject) {
      Outcome wrong;
      if (!Wrong(first, root, "an object", wrong)) return Stopped(ReplyProblem::kNotAnObject);
      return Failed(wrong->Text(), ReplyProblem::kNotAnObject);
    }
    Checks<8> checks;
    enum { kId, kObject, kCreated, kModel, kChoicesKind, kUsage, kFingerprint, kChoices };
    const bool read = ForEachMember(
        in_, {"id", "object", "created", "model", "choices", "usage", "system_fingerprint"},
        [&](int member, Token value) {
          switch (member) {
            case kId:
              return Text(value, root.Member("id"), nullptr, checks[member]);
            case kObject:
              return Text(value, root.Member("object"), nullptr, checks[member]);
            case kModel:
              return Text(value, root.Member("model"), nullptr, checks[member]);
            case kFingerprint:
              return Text(value, root.Member("system_fingerprint"), nullptr, checks[member]);
            case kCreated:
              return Integer(value, root.Member("created"), checks[member]);
            case kChoicesKind:
              return Choices(value, root.Member("choices"), checks[kChoicesKind], checks[kChoices]);
            case kUsage:
              return Usage(value, root.Member("usage"), checks[kUsage]);
          }
          return SkipValue(in_, value);
        });
    if (!read) return Stopped(ReplyProblem::kWrongShape);
    if (Outcome wrong = checks.First()) return Failed(wrong->Text(), ReplyProblem::kWrongShape);
    return std::move(reply_);
  }

 private:
  base::Error Failed(std::string text, ReplyProblem problem) {
    problem_ = problem;
    return base::Error{std::move(text)};
  }
  base::Error Stopped(ReplyProblem problem) {
    if (out_of_range_) return Failed(kNumberOutOfRange, problem);
    return Failed(in_.Failure(), ReplyProblem::kNotJson);
  }

  // Notes a value of the wrong kind and reads past it.
  bool Wrong(Token first, const Path& path, std::string_view expected, Outcome& out) {
    Mismatch mismatch{path.Spell(), first, "", expected};
    if (first == Token::kNumber) {
      if (!DescribeNumber(in_.Digits())) return out_of_range_ = true, false;
      mismatch.digits = std::string(in_.Digits());
    }
    out = std::make_unique<Mismatch>(std::move(mismatch));
    return SkipValue(in_, first);
  }

  bool Text(Token first, const Path& path, std::string* text, Outcome& out) {
    out.reset();
    if (first == Token::kText) {
      if (text != nullptr) *text = in_.Text();
      return true;
    }
    if (first == Token::kNull) return true;
    return Wrong(first, path, "text", out);
  }

  bool Integer(Token first, const Path& path, Outcome& out) {
    out.reset();
    if (first == Token::kNull) return true;
    if (first == Token::kNumber) {
      std::optional<bool> fits = IsInt64(in_.Digits());
      if (!fits) return out_of_range_ = true, false;
      if (*fits) return true;
    }
    return Wrong(first, path, "an integer", out);
  }

  // An object whose members nobody reads.
  bool Opaque(Token first, const Path& path, Outcome& out) {
    out.reset();
    if (first == Token::kNull) return true;
    if (first == Token::kBeginObject) return in_.SkipRest();
    return Wrong(first, path, "an object", out);
  }

  bool Usage(Token first, const Path& path, Outcome& out) {
    out.reset();
    if (first == Token::kNull) return true;
    if (first != Token::kBeginObject) return Wrong(first, path, "an object", out);
    Checks<3> checks;
    static constexpr std::string_view kNames[] = {"prompt_tokens", "completion_tokens",
                                                  "total_tokens"};
    const bool read =
        ForEachMember(in_, {kNames[0], kNames[1], kNames[2]}, [&](int member, Token value) {
          if (member < 0) return SkipValue(in_, value);
          return Integer(value, path.Member(kNames[member]), checks[member]);
        });
    out = checks.First();
    return read;
  }

  bool Choices(Token first, const Path& path, Outcome& kind, Outcome& elements) {
    reply_.choices.clear();
    kind.reset();
    elements.reset();
    if (first == Token::kNull) return true;
    if (first != Token::kBeginArray) return Wrong(first, path, "an array", kind);
    return ForEachElement(in_, [&](std::size_t index, Token value) {
      ChatCompletionChoice choice;
      Outcome outcome;
      // Only the first choice's message is kept.
      const bool read = Choice(value, path.Element(index), index == 0 ? &choice : nullptr, outcome);
      reply_.choices.push_back(std::move(choice));
      if (outcome && !elements) elements = std::move(outcome);
      return read;
    });
  }

  // `kept`: where the choice's message goes; null for a choice not kept.
  bool Choice(Token first, const Path& path, ChatCompletionChoice* kept, Outcome& out) {
    if (first == Token::kNull) return true;
    if (first != Token::kBeginObject) return Wrong(first, path, "an object", out);
    Checks<5> checks;
    enum { kIndex, kMessageKind, kFinishReason, kLogprobs, kMessage };
    const bool read = ForEachMember(
        in_, {"index", "message", "finish_reason", "logprobs"}, [&](int member, Token value) {
          switch (member) {
            case kIndex:
              return Integer(value, path.Member("index"), checks[kIndex]);
            case kMessageKind:
              if (kept != nullptr) kept->message = {};
              return Message(value, path.Member("message"), kept ? &kept->message : nullptr,
                             checks[kMessageKind], checks[kMessage]);
            case kFinishReason:
              return Text(value, path.Member("finish_reason"), nullptr, checks[kFinishReason]);
            case kLogprobs:
              return Opaque(value, path.Member("logprobs"), checks[kLogprobs]);
          }
          return SkipValue(in_, value);
        });
    out = checks.First();
    return read;
  }

  bool Message(Token first, const Path& path, ChatMessage* message, Outcome& kind, Outcome& inner) {
    kind.reset();
    inner.reset();
    if (first == Token::kNull) return true;
    if (first != Token::kBeginObject) return Wrong(first, path, "an object", kind);
    Checks<2> checks;
    const bool read = ForEachMember(in_, {"role", "content"}, [&](int member, Token value) {
      if (member == 0) {
        if (message != nullptr) message->role.clear();
        return Text(value, path.Member("role"), message ? &message->role : nullptr, checks[0]);
      }
      if (member == 1) {
        if (message != nullptr) message->content.clear();
        return Content(value, path.Member("content"), message ? &message->content : nullptr,
                       checks[1]);
      }
      return SkipValue(in_, value);
    });
    inner = checks.First();
    return read;
  }

  // Text, or a list of content parts, which carries no plain text.
  bool Content(Token first, const Path& path, std::string* text, Outcome& out) {
    out.reset();
    if (first == Token::kText) {
      if (text != nullptr) *text = in_.Text();
      return true;
    }
    if (first == Token::kNull) return true;
    if (first != Token::kBeginArray) {
      return Wrong(first, path, "text or a list of content parts", out);
    }
    return ForEachElement(in_, [&](std::size_t index, Token value) {
      Outcome outcome;
      if (!Part(value, path.Element(index), outcome)) return false;
      if (outcome && !out) out = std::move(outcome);
      return true;
    });
  }

  bool Part(Token first, const Path& path, Outcome& out) {
    if (first == Token::kNull) return true;
    if (first != Token::kBeginObject) return Wrong(first, path, "a content part object", out);
    Checks<4> checks;
    enum { kType, kText, kImageKind, kImage };
    const bool read =
        ForEachMember(in_, {"type", "text", "image_url"}, [&](int member, Token value) {
          switch (member) {
            case kType:
              return Text(value, path.Member("type"), nullptr, checks[kType]);
            case kText:
              return Text(value, path.Member("text"), nullptr, checks[kText]);
            case kImageKind:
              return ImageUrl(value, path.Member("image_url"), checks[kImageKind], checks[kImage]);
          }
          return SkipValue(in_, value);
        });
    out = checks.First();
    return read;
  }

  bool ImageUrl(Token first, const Path& path, Outcome& kind, Outcome& inner) {
    kind.reset();
    inner.reset();
    if (first == Token::kNull) return true;
    if (first != Token::kBeginObject) return Wrong(first, path, "an object", kind);
    Checks<2> checks;
    const bool read = ForEachMember(in_, {"url", "detail"}, [&](int member, Token value) {
      if (member == 0) return Text(value, path.Member("url"), nullptr, checks[0]);
      if (member == 1) return Text(value, path.Member("detail"), nullptr, checks[1]);
      return SkipValue(in_, value);
    });
    inner = checks.First();
    return read;
  }

  JsonReader in_;
  bool out_of_range_ = false;
  ReplyProblem problem_ = ReplyProblem::kNotJson;
  ChatCompletionReply reply_;
};

}  // namespace

base::Result<ChatCompletionReply> ReadReply(std::string_view body, ReplyProblem* problem) {
  ReplyWalker walker(body);
  base::Result<ChatCompletionReply> reply = walker.Read();
  if (!reply && problem != nullptr) *problem = walker.problem();
  return reply;
}

}  // namespace openai
