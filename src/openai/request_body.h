// The JSON body of a chat completion request.
#ifndef NEWSBRIEF_OPENAI_REQUEST_BODY_H_
#define NEWSBRIEF_OPENAI_REQUEST_BODY_H_

#include <string>

#include "openai/chat.h"

namespace openai {

// Writes `request` compactly, members in a fixed order and nothing unset:
//   {"model":"...","messages":[{"role":"...","content":"..."}]}
// Texts are escaped so that the body is valid UTF-8 and safe to embed in
// HTML: " and \ backslash-escaped; \n \r \t; other bytes below 0x20 as
// \u00xx; < > & as \u003c \u003e \u0026; U+2028 and U+2029 as \u2028 and
// \u2029; each byte that is not valid UTF-8 as \ufffd; everything else as is.
std::string WriteRequestBody(const ChatCompletionRequest& request);

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_REQUEST_BODY_H_
