#include "brief/quorbel.h"

#include <limits>
#include <string_view>

#include "base/output.h"
#include "base/progress_line.h"
#include "base/text_cut.h"

namespace {

// CR LF, then: "From the content above, write a summary in Chinese of at most
// 300 characters." The commas are U+FF0C, the full stop U+3002.
constexpr std::string_view kPromptSuffix = "\r\n通过以上内容，生成中文概要，文字控制300字以内。";
static_assert(kPromptSuffix.size() == 71);

ChatSettings g_settings;

// A client per request: it holds no connection of its own, the shared HTTP
// client's pool does.
openai::Client MakeClient() {
  return openai::Client(
      openai::ClientConfig{g_settings.api_key, g_settings.base_url, g_settings.timeout});
}

}  // namespace

void ConfigureQuorbel(const ChatSettings& settings) { g_settings = settings; }

TokenUse& TokenUse::operator+=(const TokenUse& other) {
  auto add = [](uint64_t& sum, uint64_t more) {
    sum = more > std::numeric_limits<uint64_t>::max() - sum ? std::numeric_limits<uint64_t>::max()
                                                            : sum + more;
  };
  add(prompt, other.prompt);
  add(completion, other.completion);
  reported = reported || other.reported;
  prompt_reported = prompt_reported || other.prompt_reported;
  completion_reported = completion_reported || other.completion_reported;
  return *this;
}

net::Request QuorbelRequest(const std::string& content) {
  const std::string_view article = g_settings.max_input_bytes > 0
                                       ? base::CutText(content, g_settings.max_input_bytes)
                                       : std::string_view(content);
  // The body is made from the article as it is sent, never copied whole
  // (its escaped form may be six times its size). The suffix starts with
  // ASCII, so the body is that of the article and the suffix joined.
  return MakeClient().BuildStreamedRequest(g_settings.model, std::string(openai::kRoleUser),
                                           {article, kPromptSuffix});
}

size_t QuorbelInputBytes(const std::string& content) {
  if (g_settings.max_input_bytes == 0) return content.size();
  return base::CutText(content, g_settings.max_input_bytes).size();
}

BriefOutcome QuorbelReply(net::Exchange exchange) {
  // An answer that began but did not arrive whole may have been acted on.
  const bool cut_short = exchange.answer_started && (!exchange.response || exchange.error);
  const bool whole = exchange.response && !exchange.error;
  const int status = exchange.response ? exchange.response->status : 0;
  openai::ChatResult reply = MakeClient().ReadAnswer(std::move(exchange));
  if (!reply) {
    openai::ChatFailure failure = reply.error();
    if (cut_short) failure.worth_retrying = false;
    failure.answered_whole = whole;
    return BriefOutcome{"", std::move(failure)};
  }
  const openai::TokenUsage& usage = reply->usage;
  const TokenUse tokens{usage.prompt_tokens.value_or(0), usage.completion_tokens.value_or(0),
                        usage.prompt_tokens || usage.completion_tokens,
                        usage.prompt_tokens.has_value(), usage.completion_tokens.has_value()};
  if (reply->choices.empty()) {
    // A readable reply without a choice is about what was asked, not an outage.
    return BriefOutcome{
        "",
        openai::ChatFailure{"the reply has no choices", openai::FailureKind::kRequest, status,
                            false, std::nullopt},
        tokens};
  }
  return BriefOutcome{std::move(reply->choices.front().message.content), std::nullopt, tokens};
}

std::string quorbel(const std::string& content) {
  BriefOutcome brief = QuorbelReply(net::Send(QuorbelRequest(content)));
  if (brief.failure)
    base::WriteStdout(ProgressLine("ChatCompletion error:", {brief.failure->text}));
  return std::move(brief.text);
}
