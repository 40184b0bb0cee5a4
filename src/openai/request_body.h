// The JSON body of a chat completion request.
#ifndef NEWSBRIEF_OPENAI_REQUEST_BODY_H_
#define NEWSBRIEF_OPENAI_REQUEST_BODY_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_client.h"
#include "openai/chat.h"

namespace openai {

// Writes `request` compactly, members in a fixed order and nothing unset:
//   {"model":"...","messages":[{"role":"...","content":"..."}]}
// Texts are escaped so that the body is valid UTF-8 and safe to embed in
// HTML: " and \ backslash-escaped; \n \r \t; other bytes below 0x20 as
// \u00xx; < > & as \u003c \u003e \u0026; U+2028 and U+2029 as \u2028 and
// \u2029; each byte that is not valid UTF-8 as \ufffd; everything else as is.
std::string WriteRequestBody(const ChatCompletionRequest& request);

// The body WriteRequestBody() writes for a request of one message (`role`,
// and a content of the texts of `content` joined), made as it is sent: its
// size counted ahead, its bytes escaped a chunk at a time, so that what it
// holds does not grow with the texts (whose escaped form may be six times
// their size). Each text is escaped on its own: a UTF-8 sequence never
// spans two (the body equals the joined one's when every text after the
// first starts with ASCII). The texts of `content` must outlive the body.
std::shared_ptr<const net::BodySource> StreamRequestBody(std::string model, std::string role,
                                                         std::vector<std::string_view> content);

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_REQUEST_BODY_H_
