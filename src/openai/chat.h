// The records of one chat completion exchange: what is asked and what the
// service answers. Only the members this system uses are kept.
#ifndef NEWSBRIEF_OPENAI_CHAT_H_
#define NEWSBRIEF_OPENAI_CHAT_H_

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

struct ChatCompletionReply {
  std::vector<ChatCompletionChoice> choices;  // in the order the service sent them
  std::vector<net::Header> headers;           // the answer's header fields
};

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_CHAT_H_
