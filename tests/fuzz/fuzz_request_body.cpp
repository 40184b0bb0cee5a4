// Fuzzes the chat request body, which carries page text (outside input) to
// the chat service. The body made as it is sent, read in pieces of any size,
// is the written body byte for byte, as long as its counted size; it is
// valid JSON whose content is the text with each byte that is not UTF-8
// replaced by U+FFFD. The first input byte picks the piece size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "openai/request_body.h"

namespace {

constexpr std::string_view kSuffix = "\r\n\xe9\x80\x9a";  // the instruction's start

std::string ReadAll(const net::BodySource& source, size_t room) {
  std::unique_ptr<net::BodyReader> reader = source.Open();
  std::string body, piece(room, '\0');
  while (size_t n = reader->Read(piece.data(), room)) {
    if (n > room) std::abort();
    body.append(piece, 0, n);
  }
  if (body.size() != source.size()) std::abort();
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t room = 1 + data[0] * 37;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string written = openai::WriteRequestBody(
      openai::ChatCompletionRequest{"gpt", {openai::ChatMessage{"user", text}}});
  if (ReadAll(*openai::StreamRequestBody("gpt", "user", {text}), room) != written) std::abort();

  const std::string joined = text + std::string(kSuffix);
  const std::string written_joined = openai::WriteRequestBody(
      openai::ChatCompletionRequest{"gpt", {openai::ChatMessage{"user", joined}}});
  if (ReadAll(*openai::StreamRequestBody("gpt", "user", {text, kSuffix}), room) != written_joined) {
    std::abort();
  }

  const nlohmann::json body = nlohmann::json::parse(written);  // throws, and so fails, if invalid
  if (body["messages"][0]["content"].get<std::string>() != base::ReplaceInvalidUtf8(text)) {
    std::abort();
  }
  return 0;
}
