// Fuzzes the reader of successful chat answers, and holds it to the reader
// that builds the whole value first: the same choices and first text, or the
// same failure (see chat_reader_oracle.h for the differences allowed).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chat_reader_oracle.h"
#include "dom_chat_reader.h"
#include "openai/reply_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace chat_oracle;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  openai::ReplyProblem problem = openai::ReplyProblem::kNotJson;
  const base::Result<openai::ChatCompletionReply> reply = openai::ReadReply(body, &problem);
  const base::Result<dom_reader::Reply> dom = dom_reader::ReadReply(body);

  if (!reply.ok()) {
    const std::string& text = reply.error().text;
    const bool syntax = IsSyntax(text);
    if (syntax != (problem == openai::ReplyProblem::kNotJson)) {
      Differ("problem and text disagree", text, "");
    }
  }
  // The whole-value parser converts every number; the token reader only
  // those it checks or shows, so it may read on where the parser stopped.
  if (!dom.ok() && dom.error().text == kOutOfRange) return 0;

  if (dom.ok()) {
    if (!reply.ok()) Differ("only the token reader fails", reply.error().text, "(read)");
    if (reply->choices.size() != dom->choices.size()) {
      Differ("choice counts differ", std::to_string(reply->choices.size()),
             std::to_string(dom->choices.size()));
    }
    if (reply->usage.prompt_tokens != dom->prompt_tokens ||
        reply->usage.completion_tokens != dom->completion_tokens) {
      Differ("token counts differ", "", "");
    }
    if (!dom->choices.empty()) {
      const openai::ChatMessage& message = reply->choices.front().message;
      const dom_reader::Message& expected = dom->choices.front().message;
      if (message.content != expected.content) {
        Differ("first texts differ", message.content, expected.content);
      }
      if (message.role != expected.role) Differ("first roles differ", message.role, expected.role);
    }
    return 0;
  }
  if (reply.ok()) Differ("only the whole-value parser fails", "(read)", dom.error().text);
  const std::string& text = reply.error().text;
  if (IsSyntax(dom.error().text)) {
    ExpectSameSyntaxError(text, dom.error().text, size);
  } else if (text != dom.error().text) {
    Differ("descriptions differ", text, dom.error().text);
  }
  return 0;
}
