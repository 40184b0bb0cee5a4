// What build/newsbrief sends the chat service and what it reads back, end to
// end: replies whose unused members take any form, the token counts summed
// in the summary line, and the bound on the article text in a prompt.
#include <nlohmann/json.hpp>

#include <regex>

#include "e2e/job_fixture.h"
#include "support/gzip.h"

namespace e2e {
namespace {

testsupport::HttpReply Reply(const std::string& body) {
  testsupport::HttpReply reply;
  reply.status = 200;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = body;
  return reply;
}

// The reply for the article that starts with the case's tag.
struct Form {
  std::string tag;
  std::string body;
};

std::function<testsupport::HttpReply(const std::string&)> Answering(std::vector<Form> forms) {
  return [forms = std::move(forms)](const std::string& article) {
    for (const Form& form : forms) {
      if (article.rfind(form.tag + " ", 0) == 0) return Reply(form.body);
    }
    return ChatReply("ok");
  };
}

using ChatExchangeTest = JobTest;

// Members the job does not use never cost a brief, whatever their kind; a
// used member of the wrong kind is the service's failure, and the record
// waits for a later run.
TEST_F(ChatExchangeTest, UnusedMembersOfAnyKindStillGiveABrief) {
  const std::string choices = R"("choices":[{"message":{"role":"assistant","content":"brief"}}])";
  answer_ = Answering({
      {"created", R"({"created":1700000000.25,)" + choices + "}"},
      {"id", R"({"id":12345,)" + choices + "}"},
      {"usage", R"({"usage":{"prompt_tokens":9.0},)" + choices + "}"},
      {"shape", R"({"choices":{"message":{"content":"brief"}}})"},
  });
  Insert(1, "", "Pending", LongText("created "));
  Insert(2, "", "Pending", LongText("id "));
  Insert(3, "", "Pending", LongText("usage "));
  Insert(4, "", "Pending", LongText("shape "));

  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(WithoutSlowEntries(run.out),
            "finish 1 brief Activated\n"
            "finish 2 brief Activated\n"
            "finish 3 brief Activated\n"
            "ChatCompletion error: cannot read the reply: choices is an object, not an array\n"
            "finish 4  Pending\n");
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("newsbrief: 4 records: 3 activated, 0 deactivated, 1 left "
                          "pending, 0 not saved, \\d+\\.\\d s, 9 prompt tokens\n")))
      << run.err;
  for (int64_t id : {1, 2, 3}) EXPECT_EQ(RowOf(id).status, "Activated") << id;
  EXPECT_EQ(RowOf(4).status, "Pending");
}

// A chat reply follows the page's rule on codings: x-gzip and stacked gzip
// layers are undone; a reply in another coding is never read, whatever its
// status, and the failure is the service's: the record waits for a later run.
TEST_F(ChatExchangeTest, RepliesInACodingNotUndoneLeaveTheRecordPending) {
  const std::string body = R"({"choices":[{"message":{"content":"brief"}}]})";
  auto coded = [](int status, std::string bytes, std::vector<std::string> codings) {
    testsupport::HttpReply reply = Reply(std::move(bytes));
    reply.status = status;
    for (const std::string& coding : codings) reply.headers.push_back({"Content-Encoding", coding});
    return reply;
  };
  const std::map<std::string, testsupport::HttpReply> replies = {
      {"x-gzip", coded(200, testsupport::Gzip(body), {"x-gzip"})},
      {"stacked", coded(200, testsupport::Gzip(testsupport::Gzip(body)), {"gzip", "x-gzip"})},
      {"br", coded(200, "\x1b\x3f" + body, {"br"})},
      {"refused", coded(400, R"({"error":{"message":"bad"}})", {"deflate"})},
  };
  answer_ = [replies](const std::string& article) {
    return replies.at(article.substr(0, article.find(' ')));
  };
  Insert(1, "", "Pending", LongText("x-gzip "));
  Insert(2, "", "Pending", LongText("stacked "));
  Insert(3, "", "Pending", LongText("br "));
  Insert(4, "", "Pending", LongText("refused "));

  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::string post = "ChatCompletion error: Post \"" + ChatUrl() + "/chat/completions\": ";
  EXPECT_EQ(WithoutSlowEntries(run.out),
            "finish 1 brief Activated\n"
            "finish 2 brief Activated\n" +
                post + "unsupported content coding \"br\"\n" + "finish 3  Pending\n" + post +
                "unsupported content coding \"deflate\"\n" + "finish 4  Pending\n");
  EXPECT_EQ(RowOf(3).status, "Pending");
  EXPECT_EQ(RowOf(3).brief, "");
  EXPECT_EQ(RowOf(4).status, "Pending");
}

// The counts of every reply that reported them, failures without a brief
// included; a count that is no whole number is left out.
TEST_F(ChatExchangeTest, TokenCountsAddUpInTheSummary) {
  const std::string choices = R"("choices":[{"message":{"content":"brief"}}])";
  answer_ = Answering({
      {"one", R"({"usage":{"prompt_tokens":1200,"completion_tokens":150},)" + choices + "}"},
      {"two", R"({"usage":{"prompt_tokens":800.0,"completion_tokens":"x"},)" + choices + "}"},
      {"three", R"({"usage":{"prompt_tokens":30,"completion_tokens":0},"choices":[]})"},
  });
  Insert(1, "", "Pending", LongText("one "));
  Insert(2, "", "Pending", LongText("two "));
  Insert(3, "", "Pending", LongText("three "));
  Insert(4, "", "Pending", LongText("none "));

  for (const char* concurrency : {"1", "4"}) {
    SCOPED_TRACE(concurrency);
    ASSERT_EQ(db_->Execute("UPDATE rental.t_news SET status='Pending'"), "");
    testsupport::ProcessResult run = Run({{"NEWSBRIEF_CONCURRENCY", concurrency}});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex("newsbrief: 4 records: 3 activated, 1 deactivated, 0 left pending, 0 "
                            "not saved, \\d+\\.\\d s, 2030 prompt \\+ 150 completion tokens\n")))
        << run.err;
  }
}

// With a bound, the prompt carries at most that many bytes of the article,
// cut at a line end in the bound's last fifth or else at a character, and
// the instruction after it whole; the stored content stays whole.
TEST_F(ChatExchangeTest, BoundedInputCutsThePromptNotTheContent) {
  constexpr size_t kBound = 1000;
  std::string lines;  // lines of 100 bytes: line ends at bytes 99, 199, ...
  for (int i = 0; lines.size() < 3 * kBound; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(99, 'x');
    lines += line + "\n";
  }
  std::string han;  // no line end at all, characters of three bytes
  while (han.size() < 3 * kBound) han += "\xe4\xb8\xad";
  const std::string short_text = LongText("short ", 600);
  Insert(1, "", "Pending", lines);
  Insert(2, "", "Pending", han);
  Insert(3, "", "Pending", short_text);

  testsupport::ProcessResult run = Run({{"NEWSBRIEF_CHAT_MAX_INPUT_BYTES", "1000"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(WithoutSlowEntries(run.out),
            "finish 1 brief of 999 bytes Activated\n"
            "finish 2 brief of 999 bytes Activated\n"
            "finish 3 brief of " +
                std::to_string(short_text.size()) + " bytes Activated\n");

  std::vector<std::string> prompts;
  for (const testsupport::HttpRequest& request : chat_->Requests()) {
    prompts.push_back(nlohmann::json::parse(request.body)["messages"][0]["content"]);
  }
  ASSERT_GE(prompts.size(), 3u);
  prompts.erase(prompts.begin(), prompts.end() - 3);
  const std::string expected[] = {lines.substr(0, 999), han.substr(0, 999), short_text};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ArticleOf(prompts[i]), expected[i]);
    // The 71-byte instruction follows, whole.
    EXPECT_EQ(prompts[i].size(), expected[i].size() + 71);
  }
  EXPECT_EQ(RowOf(1).content, lines);
  EXPECT_EQ(RowOf(2).content, han);
  EXPECT_EQ(RowOf(3).content, short_text);
}

}  // namespace
}  // namespace e2e
