// Reading the body of a failed chat completion answer.
#ifndef NEWSBRIEF_OPENAI_ERROR_READER_H_
#define NEWSBRIEF_OPENAI_ERROR_READER_H_

#include <string>
#include <string_view>

namespace openai {

// What the service says went wrong, for the text after "message: ".
//
// From an error envelope {"error":{"message":...}}: the message, or a list of
// messages joined with ", "; empty when `error` is not an object or its
// message is missing, null or of another kind. For a body that is not JSON, or
// a value other than an object or null: the reader's description. For a body
// without an error object (null, {}, {"error":null}, {"detail":"..."}): says so
// and shows the start of the body on one line, with `secret` (and every piece
// of it that a SecretMask hides) shown as "***" before the line is cut.
// Only the first JSON value is read, and nothing of it is built but the
// message; when a member comes twice, the last one counts.
std::string ReadErrorMessage(std::string_view body, std::string_view secret = {});

// The most of the body that an error text shows, in bytes.
inline constexpr std::size_t kErrorExcerptBytes = 200;

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_ERROR_READER_H_
