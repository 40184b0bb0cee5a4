#include "quorbel.h"

#include <string_view>

#include "base/output.h"
#include "openai/client.h"

namespace {

// CR LF, then: "From the content above, write a summary in Chinese of at most
// 300 characters." The commas are U+FF0C, the full stop U+3002.
constexpr std::string_view kPromptSuffix = "\r\n通过以上内容，生成中文概要，文字控制300字以内。";
static_assert(kPromptSuffix.size() == 71);

ChatSettings g_settings;

std::string fail(const std::string& text) {
  base::WriteStdout("ChatCompletion error: " + text + "\n");
  return "";
}

}  // namespace

void configureQuorbel(const ChatSettings& settings) { g_settings = settings; }

std::string quorbel(const std::string& content) {
  // A client per call: it holds no connection of its own, the shared HTTP
  // client's pool does.
  const openai::Client client(
      openai::ClientConfig{g_settings.apiKey, g_settings.baseUrl, g_settings.timeout});

  std::string prompt;
  prompt.reserve(content.size() + kPromptSuffix.size());
  prompt.append(content).append(kPromptSuffix);
  const openai::ChatCompletionRequest request{
      g_settings.model, {openai::ChatMessage{openai::kRoleUser, std::move(prompt)}}};

  openai::ChatResult reply = client.CreateChatCompletion(request);
  if (!reply) return fail(reply.error().text);
  if (reply->choices.empty()) return fail("the reply has no choices");
  return reply->choices.front().message.content;
}
