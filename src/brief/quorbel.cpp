#include "brief/quorbel.h"

#include <string_view>

#include "base/output.h"
#include "base/progress_line.h"
#include "base/text_cut.h"

namespace {

// CR LF, then: "From the content above, write a summary in Chinese of at most
// 300 characters." The commas are U+FF0C, the full stop U+3002.
constexpr std::string_view kPromptSuffix = "\r\n通过以上内容，生成中文概要，文字控制300字以内。";
static_assert(kPromptSuffix.size() == 71);

}  // namespace

std::string ChatErrorLine(const openai::ChatFailure& failure) {
  return ProgressLine("ChatCompletion error:", {failure.text});
}

// A client per request: it holds no connection of its own, the shared HTTP
// client's pool does.
openai::Client BriefGenerator::Client() const {
  return openai::Client(
      openai::ClientConfig{settings_.api_key, settings_.base_url, settings_.timeout});
}

net::Request BriefGenerator::Request(const std::string& content) const {
  const std::string_view article = settings_.max_input_bytes > 0
                                       ? base::CutText(content, settings_.max_input_bytes)
                                       : std::string_view(content);
  // The body is made from the article as it is sent, never copied whole
  // (its escaped form may be six times its size). The suffix starts with
  // ASCII, so the body is that of the article and the suffix joined.
  return Client().BuildStreamedRequest(settings_.model, std::string(openai::kRoleUser),
                                       {article, kPromptSuffix});
}

size_t BriefGenerator::InputBytes(const std::string& content) const {
  if (settings_.max_input_bytes == 0) return content.size();
  return base::CutText(content, settings_.max_input_bytes).size();
}

BriefOutcome BriefGenerator::Reply(net::Exchange exchange) const {
  // An answer that began but did not arrive whole may have been acted on.
  const bool cut_short = exchange.answer_started && (!exchange.response || exchange.error);
  const bool whole = exchange.response && !exchange.error;
  const int status = exchange.response ? exchange.response->status : 0;
  openai::ChatResult reply = Client().ReadAnswer(std::move(exchange));
  if (!reply) {
    openai::ChatFailure failure = reply.error();
    if (cut_short) failure.worth_retrying = false;
    failure.answered_whole = whole;
    return BriefOutcome{"", std::move(failure)};
  }
  const openai::TokenUsage tokens = reply->usage;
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

std::string BriefGenerator::quorbel(const std::string& content) const {
  BriefOutcome brief = Reply(net::Send(Request(content)));
  if (brief.failure) base::WriteStdout(ChatErrorLine(*brief.failure));
  return std::move(brief.text);
}
