// Reading the body of a successful chat completion answer.
#ifndef NEWSBRIEF_OPENAI_REPLY_READER_H_
#define NEWSBRIEF_OPENAI_REPLY_READER_H_

#include <string_view>

#include "base/error.h"
#include "openai/chat.h"

namespace openai {

// Reads the first JSON value of `body` as a chat completion object. Unknown
// members are skipped and null stands for an absent member (a body of null is
// a reply without choices). A message whose content is null, absent or a list
// of content parts has an empty text. A body that is not JSON, or a known
// member of the wrong kind, fails with a description such as
//   "cannot read the reply: choices[0].message.content is the number 7, not
//    text or a list of content parts".
// The reply's header fields are left for the caller to fill in.
base::Result<ChatCompletionReply> ReadReply(std::string_view body);

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_REPLY_READER_H_
