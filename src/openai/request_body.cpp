/*
 * Builds the request's JSON by appending to a single string, front to back. WriteRequestBody
 * writes the fixed punctuation itself and passes each model, role and content through
 * AppendJsonString, which sends ASCII bytes to AppendEscapedAscii and handles longer sequences on
 * its own.
 */
#include "openai/request_body.h"

#include <string_view>

#include "base/utf8.h"

namespace openai {

namespace {

constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";       // U+2028
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";  // U+2029

void AppendEscapedAscii(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '<':
      out += "\\u003c";
      return;
    case '>':
      out += "\\u003e";
      return;
    case '&':
      out += "\\u0026";
      return;
  }
  if (c < 0x20) {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
    return;
  }
  out += static_cast<char>(c);
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.front());
    if (c < 0x80) {
      AppendEscapedAscii(out, c);
      text.remove_prefix(1);
      continue;
    }
    // A length of 0 marks a byte that starts no valid sequence; removing just that byte keeps the
    // loop moving and lets the next one be judged separately.
    std::size_t length = base::Utf8SequenceLength(text);
    if (length == 0) {
      out += "\\ufffd";
      text.remove_prefix(1);
      continue;
    }
    std::string_view sequence = text.substr(0, length);
    if (sequence == kLineSeparator) {
      out += "\\u2028";
    } else if (sequence == kParagraphSeparator) {
      out += "\\u2029";
    } else {
      out += sequence;
    }
    text.remove_prefix(length);
  }
  out += '"';
}

}  // namespace

std::string WriteRequestBody(const ChatCompletionRequest& request) {
  // An estimate that spares reallocations, not a limit: escapes can lengthen a text, a '<' from
  // one byte to six, and the string then grows.
  std::size_t expected = 64 + request.model.size();
  for (const ChatMessage& message : request.messages) {
    expected += 32 + message.role.size() + message.content.size();
  }
  std::string body;
  body.reserve(expected);
  body += "{\"model\":";
  AppendJsonString(body, request.model);
  body += ",\"messages\":[";
  for (std::size_t i = 0; i < request.messages.size(); ++i) {
    if (i > 0) body += ',';
    body += "{\"role\":";
    AppendJsonString(body, request.messages[i].role);
    body += ",\"content\":";
    AppendJsonString(body, request.messages[i].content);
    body += '}';
  }
  body += "]}";
  return body;
}

}  // namespace openai
