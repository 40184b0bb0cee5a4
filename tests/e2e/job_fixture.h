// The pieces an end-to-end test runs build/newsbrief against: a real MariaDB
// with rental.t_news, a local news site and a local chat service, all on
// 127.0.0.1, and a way to run the program as a user would.
#ifndef NEWSBRIEF_TESTS_E2E_JOB_FIXTURE_H_
#define NEWSBRIEF_TESTS_E2E_JOB_FIXTURE_H_

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/mariadb_server.h"
#include "support/process.h"

namespace e2e {

// The programs under test: those named by $NEWSBRIEF_E2E_PROGRAM and
// $NEWSBRIEF_E2E_TEXT_PROGRAM when set (such as the packaged ones, unpacked
// elsewhere), else the ones built beside the tests.
std::string JobProgram();
std::string TextProgram();

inline const std::string kPassword = "e2e-Pa55word-never-shown";
inline const std::string kApiKey = "sk-e2eTESTKEY0123456789abcdefghijklmnopqrstuvwxyzAB";  // 51

// One row of t_news as the test reads it back.
struct Row {
  int64_t id = 0;
  std::string url, brief, status, content;
  bool brief_is_null = false;
};

// The chat service's answer to one prompt: called with the article text (the
// prompt without its instruction suffix).
using ChatAnswer = std::function<testsupport::HttpReply(const std::string& article)>;

// A chat completion reply carrying `content`.
testsupport::HttpReply ChatReply(const std::string& content);
// A failure answer with an error envelope.
testsupport::HttpReply ChatError(int status, const std::string& message);

class JobTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Runs JobProgram() with the settings for the test's servers (plus
  // `extra`, which may override them) and checks that no secret shows.
  testsupport::ProcessResult Run(const std::map<std::string, std::string>& extra = {},
                                 std::chrono::seconds bound = std::chrono::seconds(120));
  // As Run(), calling `watch` while the job runs.
  testsupport::ProcessResult RunWatching(const std::map<std::string, std::string>& extra,
                                         const testsupport::WatchOutput& watch,
                                         std::chrono::seconds bound = std::chrono::seconds(120));
  // As Run(), with the job's address space (RLIMIT_AS, soft and hard) bounded
  // to `mib` MiB, set by the shell that then becomes the job: a guard that
  // turns a blow-up into a failed allocation, not a measurement.
  testsupport::ProcessResult RunWithAddressSpace(
      size_t mib, const std::map<std::string, std::string>& extra = {},
      std::chrono::seconds bound = std::chrono::seconds(120));

  // The settings Run() gives the job: those for the test's servers, then
  // `extra`.
  static std::map<std::string, std::string> Environment(
      const std::map<std::string, std::string>& extra);
  // Checks that neither the database password nor the API key shows.
  static void ExpectNoSecret(const testsupport::ProcessResult& result);

  void Insert(int64_t id, const std::string& url, const std::string& status,
              const std::optional<std::string>& content,
              const std::optional<std::string>& brief = std::nullopt);
  std::vector<Row> Rows();
  Row RowOf(int64_t id);

  // Kills the database server and starts it again, from a thread that lives
  // as long as the test program (a server started from a short-lived thread,
  // such as a request handler's, is ended with that thread).
  static bool RestartDatabase();

  static std::string SiteUrl(const std::string& path);
  static std::string ChatUrl();

  static testsupport::MariaDbServer* db_;
  static testsupport::HttpServer* site_;
  static testsupport::HttpServer* chat_;

  // What the chat service answers; tests set it. Default: a brief naming the
  // article's length.
  static ChatAnswer answer_;
  static std::mutex answer_mutex_;
  static std::atomic<int> chat_requests_;
};

// `text` split at LF; a trailing LF gives no empty last line.
std::vector<std::string> Lines(const std::string& text);

// How many times `what` occurs in `text` (overlapping ones included).
int Count(const std::string& text, const std::string& what);

// Standard output with the database layer's slow-statement entries taken
// out (a loaded machine may make any statement slow), so that the rest can be
// compared exactly.
std::string WithoutSlowEntries(const std::string& out);

// Standard error without the summary line every pass ends with
// ("newsbrief: N records: ...", also with its "K left to another instance"
// and "U not finished (...)" parts),
// for tests about the other lines.
std::string WithoutSummary(const std::string& err);

// The article text of a prompt: the prompt without its instruction suffix.
std::string ArticleOf(const std::string& prompt);

// `prefix` followed by `n` in decimal.
std::string Tag(std::string prefix, int64_t n);

// A text of at least `bytes` bytes, readable, starting with `tag`.
std::string LongText(const std::string& tag, size_t bytes = 400);

}  // namespace e2e

#endif  // NEWSBRIEF_TESTS_E2E_JOB_FIXTURE_H_
