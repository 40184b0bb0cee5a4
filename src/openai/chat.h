// The records of one chat completion exchange: what is asked and what the
// service answers. Only the members this system uses are kept.
#ifndef NEWSBRIEF_OPENAI_CHAT_H_
#define NEWSBRIEF_OPENAI_CHAT_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/http_client.h"

namespace openai {

inline constexpr char kRoleUser[] = "user";

struct ChatMessage {
  std::string role;
  std::string content;  // text; empty when the service sent none or a list of parts
};

struct ChatCompletionRequest {
  std::string model;
  std::vector<ChatMessage> messages;
};

struct ChatCompletionChoice {
  ChatMessage message;
};

// The choices of a reply. Only the first is kept (nothing here uses the
// others, and a hostile reply may send millions); the rest are counted.
class ChoiceList {
 public:
  // How many choices the service sent.
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  const ChatCompletionChoice& front() const { return first_; }
  ChatCompletionChoice& front() { return first_; }
  // Only the first choice is kept: at(0) is front(), any other index throws.
  const ChatCompletionChoice& at(std::size_t index) const {
    if (index >= count_) throw std::out_of_range("no such choice");
    if (index > 0) throw std::out_of_range("only the first choice is kept");
    return first_;
  }
  const ChatCompletionChoice& operator[](std::size_t index) const { return at(index); }

  // Keeps `choice` when it is the first, else only counts it.
  void push_back(ChatCompletionChoice choice) {
    if (count_++ == 0) first_ = std::move(choice);
  }
  void clear() {
    count_ = 0;
    first_ = {};
  }

 private:
  std::size_t count_ = 0;
  ChatCompletionChoice first_;
};

// The token counts a reply reports, when it reports them. Summed over
// several replies, a count is there once one of them reported it.
struct TokenUsage {
  std::optional<std::uint64_t> prompt_tokens, completion_tokens;

  // At least one of the counts was reported.
  bool reported() const { return prompt_tokens || completion_tokens; }

  // Adds what `other` reported; sums stop at the largest value.
  TokenUsage& operator+=(const TokenUsage& other) {
    auto add = [](std::optional<std::uint64_t>& sum, std::optional<std::uint64_t> more) {
      if (!more) return;
      const std::uint64_t before = sum.value_or(0);
      sum = *more > std::numeric_limits<std::uint64_t>::max() - before
                ? std::numeric_limits<std::uint64_t>::max()
                : before + *more;
    };
    add(prompt_tokens, other.prompt_tokens);
    add(completion_tokens, other.completion_tokens);
    return *this;
  }
};

struct ChatCompletionReply {
  ChoiceList choices;  // in the order the service sent them
  TokenUsage usage;
  std::vector<net::Header> headers;  // the answer's header fields
};

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_CHAT_H_
