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
  kWrongShape,   // an object with a used member of the wrong kind
};

// Reads the first JSON value of `body` as a chat completion object; what
// follows it is not read. Only what the job uses is read: `choices`, the
// first choice's `message` with its `content` (and `role` when it is text),
// and the token counts of `usage`. Every other member, and every choice
// after the first, is skipped whatever it holds; the choices are counted.
// Null stands for an absent member (a body of null is a reply without
// choices), and when a member comes twice, the last one counts. A message
// whose content is null, absent or a list of content parts has an empty
// text. A token count that is not a whole number from 0 up is left out.
//
// A body that is not JSON, or a used member of the wrong kind, fails with a
// description such as
//   "cannot read the reply: choices[0].message.content is the number 7, not
//    text or a list of content parts";
// when several are wrong, the one described is the first in the order
// choices (its kind), the first choice (its kind), its message (its kind),
// the message's content. A number there beyond the range of a double fails
// the read with "number out of range in the JSON input".
// On failure `*problem`, when given, says which kind of failure it is.
// The reply's header fields are left for the caller to fill in.
base::Result<ChatCompletionReply> ReadReply(std::string_view body, ReplyProblem* problem = nullptr);

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_REPLY_READER_H_
