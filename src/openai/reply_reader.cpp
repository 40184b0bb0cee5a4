#include "openai/reply_reader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "json/reader.h"
#include "json/walk.h"

namespace openai {

namespace {

using json::Token;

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
        kind = "the number " + json::DescribeNumber(digits).value_or(digits);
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

// Reads a reply, one used member at a time: `choices`, the first choice's
// `message` and its `content` (and `role`, kept when it is text), and the
// token counts of `usage`. Each Read*() takes the first token of a value and
// reads the value whole, noting in `out` what is wrong with it; false means
// that reading cannot go on (the input is not JSON or a number is out of
// range).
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
    Checks<2> checks;
    enum { kChoicesKind, kChoices };
    const bool read = json::ForEachMember(in_, {"choices", "usage"}, [&](int member, Token value) {
      if (member == 0) {
        return Choices(value, root.Member("choices"), checks[kChoicesKind], checks[kChoices]);
      }
      if (member == 1) return Usage(value);
      return json::SkipValue(in_, value);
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
    if (out_of_range_) return Failed(json::kNumberOutOfRange, problem);
    return Failed(in_.Failure(), ReplyProblem::kNotJson);
  }

  // Notes a value of the wrong kind and reads past it.
  bool Wrong(Token first, const Path& path, std::string_view expected, Outcome& out) {
    Mismatch mismatch{path.Spell(), first, "", expected};
    if (first == Token::kNumber) {
      if (!json::DescribeNumber(in_.Digits())) return out_of_range_ = true, false;
      mismatch.digits = std::string(in_.Digits());
    }
    out = std::make_unique<Mismatch>(std::move(mismatch));
    return json::SkipValue(in_, first);
  }

  // The token counts; a value that is no count is left out, never a failure.
  bool Usage(Token first) {
    reply_.usage = {};
    if (first != Token::kBeginObject) return json::SkipValue(in_, first);
    return json::ForEachMember(
        in_, {"prompt_tokens", "completion_tokens"}, [&](int member, Token value) {
          if (member < 0) return json::SkipValue(in_, value);
          std::optional<std::uint64_t>& count =
              member == 0 ? reply_.usage.prompt_tokens : reply_.usage.completion_tokens;
          count = value == Token::kNumber ? json::WholeCount(in_.Digits()) : std::nullopt;
          return json::SkipValue(in_, value);
        });
  }

  bool Choices(Token first, const Path& path, Outcome& kind, Outcome& elements) {
    reply_.choices.clear();
    kind.reset();
    elements.reset();
    if (first == Token::kNull) return true;
    if (first != Token::kBeginArray) return Wrong(first, path, "an array", kind);
    return json::ForEachElement(in_, [&](std::size_t index, Token value) {
      ChatCompletionChoice choice;
      // Only the first choice is read; the others are counted.
      const bool read = index == 0 ? Choice(value, path.Element(index), choice, elements)
                                   : json::SkipValue(in_, value);
      reply_.choices.push_back(std::move(choice));
      return read;
    });
  }

  bool Choice(Token first, const Path& path, ChatCompletionChoice& kept, Outcome& out) {
    if (first == Token::kNull) return true;
    if (first != Token::kBeginObject) return Wrong(first, path, "an object", out);
    Checks<2> checks;
    const bool read = json::ForEachMember(in_, {"message"}, [&](int member, Token value) {
      if (member < 0) return json::SkipValue(in_, value);
      kept.message = {};
      return Message(value, path.Member("message"), kept.message, checks[0], checks[1]);
    });
    out = checks.First();
    return read;
  }

  bool Message(Token first, const Path& path, ChatMessage& message, Outcome& kind, Outcome& inner) {
    kind.reset();
    inner.reset();
    if (first == Token::kNull) return true;
    if (first != Token::kBeginObject) return Wrong(first, path, "an object", kind);
    const bool read = json::ForEachMember(in_, {"role", "content"}, [&](int member, Token value) {
      if (member == 0) {
        message.role.clear();
        if (value == Token::kText) message.role = in_.Text();
        return json::SkipValue(in_, value);
      }
      if (member == 1) {
        message.content.clear();
        return Content(value, path.Member("content"), message.content, inner);
      }
      return json::SkipValue(in_, value);
    });
    return read;
  }

  // Text, or a list of content parts, which carries no plain text.
  bool Content(Token first, const Path& path, std::string& text, Outcome& out) {
    out.reset();
    if (first == Token::kText) {
      text = in_.Text();
      return true;
    }
    if (first == Token::kNull) return true;
    if (first != Token::kBeginArray) {
      return Wrong(first, path, "text or a list of content parts", out);
    }
    return json::ForEachElement(in_, [&](std::size_t index, Token value) {
      // What a part holds is not used: only that it is one.
      if (value == Token::kNull || value == Token::kBeginObject) return json::SkipValue(in_, value);
      Outcome outcome;
      if (!Wrong(value, path.Element(index), "a content part object", outcome)) return false;
      if (!out) out = std::move(outcome);
      return true;
    });
  }

  json::Reader in_;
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
