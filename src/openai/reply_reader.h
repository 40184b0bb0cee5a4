// Reading the body of a successful chat completion answer.
#ifndef NEWSBRIEF_OPENAI_REPLY_READER_H_
#define NEWSBRIEF_OPENAI_REPLY_READER_H_

#include <string>
#include <string_view>

#include "base/error.h"
#include "openai/chat.h"

namespace openai {

// Why a body is not a readable reply.
enum class ReplyProblem {
  kNotJson,      // no complete, well-formed JSON value
  kNotAnObject,  // a value other than an object or null: no chat reply at all
  kWrongShape,   // an object with a known member of the wrong kind or range
};

// Reads the first JSON value of `body` as a chat completion object; what
// follows it is not read. Unknown members are skipped without being built,
// and null stands for an absent member (a body of null is a reply without
// choices). When a member comes twice, the last one counts. Only the first
// choice's message is kept; the other choices are checked and counted.
// A message whose content is null, absent or a list of content parts has an
// empty text. A body that is not JSON, or a known member of the wrong kind,
// fails with a description such as
//   "cannot read the reply: choices[0].message.content is the number 7, not
//    text or a list of content parts";
// when several members are wrong, the one described is the first in the
// order id, object, created, model, choices (its kind), usage,
// system_fingerprint, then the choices in order, each as index, message (its
// kind), finish_reason, logprobs, then the message's role and content.
// A number is converted only where its value is checked or shown; one there
// beyond the range of a double fails the read with
// "number out of range in the JSON input".
// On failure `*problem`, when given, says which kind of failure it is.
// The reply's header fields are left for the caller to fill in.
base::Result<ChatCompletionReply> ReadReply(std::string_view body, ReplyProblem* problem = nullptr);

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_REPLY_READER_H_
