// NEWSBRIEF_CHAT_RETRIES: a chat request that failed in a way that may pass
// is sent again, after the wait the service asks for; one whose answer had
// begun is never sent twice.
#include <map>
#include <thread>

#include "e2e/job_fixture.h"

namespace e2e {
namespace {

// Answers in turn from `replies`, the last one for ever after.
ChatAnswer InTurn(std::vector<testsupport::HttpReply> replies) {
  auto next = std::make_shared<std::atomic<size_t>>(0);
  return [replies = std::move(replies), next](const std::string&) {
    size_t i = (*next)++;
    return replies[std::min(i, replies.size() - 1)];
  };
}

testsupport::HttpReply RateLimited() {
  testsupport::HttpReply reply = ChatError(429, "Rate limit reached for requests");
  reply.headers.push_back({"Retry-After", "1"});
  return reply;
}

TEST_F(JobTest, ARateLimitIsWaitedOutOnce) {
  answer_ = InTurn({RateLimited(), ChatReply("概要")});
  Insert(1, "", "Pending", LongText("limited"));
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_CHAT_RETRIES", "3"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(WithoutSlowEntries(run.out), "finish 1 概要 Activated\n");
  EXPECT_EQ(chat_requests_.load(), 2);
  EXPECT_GE(run.elapsed, std::chrono::seconds(1));  // the wait the service asked for
  EXPECT_EQ(RowOf(1).status, "Activated");
}

TEST_F(JobTest, AnOutageOutlastingTheRetriesLeavesTheRecordPending) {
  answer_ = [](const std::string&) { return ChatError(503, "The engine is currently overloaded"); };
  Insert(1, "", "Pending", LongText("overloaded"));
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_CHAT_RETRIES", "2"}});
  EXPECT_EQ(run.exit_status, 0);
  // One line for the record: the last failure's.
  EXPECT_EQ(WithoutSlowEntries(run.out),
            "ChatCompletion error: error, status code: 503, message: The engine is currently "
            "overloaded\nfinish 1  Pending\n");
  EXPECT_EQ(chat_requests_.load(), 3);
  EXPECT_EQ(RowOf(1).status, "Pending");
}

TEST_F(JobTest, WithoutRetriesNoRequestIsSentTwice) {
  answer_ = InTurn({ChatError(503, "overloaded"), ChatReply("never asked for")});
  Insert(1, "", "Pending", LongText("once"));
  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(chat_requests_.load(), 1);
  EXPECT_EQ(RowOf(1).brief, "");
}

// An answer cut after its first bytes may have been acted on: it is not
// sent again, however many retries are allowed.
TEST_F(JobTest, AnAnswerCutShortIsNotSentAgain) {
  const std::vector<std::string> cuts = {
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 500\r\n\r\n"
      "{\"choices\":[{\"message\":",
      "HTTP/1.1 200 OK\r\nContent-Ty",
  };
  for (const std::string& cut : cuts) {
    SCOPED_TRACE(cut);
    SetUp();
    answer_ = InTurn({testsupport::HttpReply::Raw(cut), ChatReply("twice")});
    Insert(1, "", "Pending", LongText("cut"));
    testsupport::ProcessResult run = Run({{"NEWSBRIEF_CHAT_RETRIES", "3"}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(chat_requests_.load(), 1);
    EXPECT_TRUE(WithoutSlowEntries(run.out).starts_with("ChatCompletion error: ")) << run.out;
    EXPECT_NE(RowOf(1).status, "Activated");
  }
}

// With records in flight, a rate limit holds back the other records' new
// requests too: the burst after it does not meet a wall of 429s.
TEST_F(JobTest, ARateLimitHoldsBackTheOtherRecordsInFlight) {
  using Clock = std::chrono::steady_clock;
  struct Seen {
    std::mutex mutex;
    std::optional<Clock::time_point> limited_at;
    std::map<int, Clock::time_point> first_asked;
  };
  auto seen = std::make_shared<Seen>();
  answer_ = [seen](const std::string& article) {
    const int id = std::stoi(article.substr(1, article.find(' ') - 1));
    {
      std::lock_guard<std::mutex> lock(seen->mutex);
      seen->first_asked.try_emplace(id, Clock::now());
      if (id == 1 && !seen->limited_at) {
        seen->limited_at = Clock::now();
        return RateLimited();
      }
    }
    // Record 2 takes its time, so record 3 starts well after the 429.
    if (id == 2) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return ChatReply("ok");
  };
  for (int id = 1; id <= 6; ++id) Insert(id, "", "Pending", LongText(Tag("n", id)));
  testsupport::ProcessResult run =
      Run({{"NEWSBRIEF_CHAT_RETRIES", "2"}, {"NEWSBRIEF_CONCURRENCY", "2"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::string expected;
  for (int id = 1; id <= 6; ++id) expected += "finish " + std::to_string(id) + " ok Activated\n";
  EXPECT_EQ(WithoutSlowEntries(run.out), expected);
  EXPECT_EQ(chat_requests_.load(), 7);
  std::lock_guard<std::mutex> lock(seen->mutex);
  ASSERT_TRUE(seen->limited_at);
  for (int id = 3; id <= 6; ++id) {
    EXPECT_GE(seen->first_asked.at(id) - *seen->limited_at, std::chrono::milliseconds(900)) << id;
  }
}

}  // namespace
}  // namespace e2e
