// newsbrief --check against a real MariaDB and a local chat service: one line
// per check, exit 0 only when none failed, and nothing written, asked or
// shown that should not be.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "e2e/job_fixture.h"
#include "support/unaccepting_listener.h"

namespace e2e {
namespace {

using testsupport::HttpReply;
using testsupport::HttpRequest;

// A model list holding `ids`.
HttpReply ModelList(const std::vector<std::string>& ids) {
  nlohmann::json data = nlohmann::json::array();
  for (const std::string& id : ids) data.push_back({{"id", id}, {"object", "model"}});
  HttpReply reply = HttpReply::Text(200, nlohmann::json{{"object", "list"}, {"data", data}}.dump());
  reply.headers.push_back({"Content-Type", "application/json"});
  return reply;
}

class CheckTest : public JobTest {
 protected:
  static void SetUpTestSuite() {
    JobTest::SetUpTestSuite();
    service_ = new testsupport::HttpServer([](const HttpRequest& request) {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      if (request.method != "GET" || request.target != "/v1/models") {
        return HttpReply::Text(500, "not a model list request");
      }
      return models_ ? models_() : ModelList({"gpt-4o", "gpt-3.5-turbo"});
    });
  }
  void SetUp() override {
    JobTest::SetUp();
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
    models_ = nullptr;
  }

  testsupport::ProcessResult Check(const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> env = Environment(extra);
    if (!extra.contains("OPENAI_BASE_URL")) env["OPENAI_BASE_URL"] = service_->Url("/v1");
    testsupport::ProcessResult result =
        testsupport::RunProcess(JobProgram(), {"--check"}, env, std::chrono::seconds(120));
    ExpectNoSecret(result);
    // Only the check's own lines: no database log entry, no panic.
    for (const std::string& line : Lines(result.out)) {
      EXPECT_EQ(line.rfind("check ", 0), 0u) << result.out;
    }
    EXPECT_EQ(result.err, "");
    return result;
  }

  // The line of check `name`, or "" when there is none.
  static std::string LineOf(const testsupport::ProcessResult& result, const std::string& name) {
    for (const std::string& line : Lines(result.out)) {
      if (line.rfind("check " + name + ": ", 0) == 0) return line;
    }
    return "";
  }

  static std::vector<HttpRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  static void SetModels(std::function<HttpReply()> models) {
    std::lock_guard<std::mutex> lock(mutex_);
    models_ = std::move(models);
  }

  static testsupport::HttpServer* service_;
  static std::mutex mutex_;
  static std::vector<HttpRequest> requests_;
  static std::function<HttpReply()> models_;
};

testsupport::HttpServer* CheckTest::service_ = nullptr;
std::mutex CheckTest::mutex_;
std::vector<HttpRequest> CheckTest::requests_;
std::function<HttpReply()> CheckTest::models_;

TEST_F(CheckTest, SoundSetUpPassesAndChangesNothing) {
  Insert(1, SiteUrl("/long/a"), "Pending", "short");
  Insert(2, SiteUrl("/long/b"), "Pending", LongText("stored", 600));
  Insert(3, SiteUrl("/long/c"), "Activated", "done", "a brief");
  const std::vector<Row> before = Rows();

  testsupport::ProcessResult result =
      Check({{"NEWSBRIEF_PAGE_TEXT_MODE", "article"},
             {"NEWSBRIEF_CHAT_MAX_INPUT_BYTES", "4000"},
             {"HTTPS_PROXY", "http://user:pr0xy-secret@proxy:3128"}});
  EXPECT_EQ(result.exit_status, 0) << result.out;
  ASSERT_EQ(Lines(result.out).size(), 5u) << result.out;
  for (const char* name : {"settings", "database", "table", "privileges", "chat service"}) {
    EXPECT_EQ(LineOf(result, name).rfind(std::string("check ") + name + ": ok (", 0), 0u)
        << result.out;
  }
  EXPECT_NE(LineOf(result, "settings").find("text mode article, input bound 4000 bytes"),
            std::string::npos)
      << result.out;
  // The local service is reached directly, whatever the proxy settings say.
  EXPECT_NE(LineOf(result, "settings").find("proxy for 127.0.0.1: none"), std::string::npos)
      << result.out;
  EXPECT_NE(LineOf(result, "database").find("database rental, 2 Pending records"),
            std::string::npos)
      << result.out;
  EXPECT_NE(LineOf(result, "chat service").find("model gpt-3.5-turbo listed"), std::string::npos);

  // One request, for the list, with the key; no completion asked for.
  const std::vector<HttpRequest> requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/v1/models");
  EXPECT_EQ(requests[0].Header("Authorization"), "Bearer " + kApiKey);
  EXPECT_EQ(chat_requests_, 0);
  EXPECT_EQ(Rows().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    const Row after = Rows()[i];
    EXPECT_EQ(after.status, before[i].status);
    EXPECT_EQ(after.content, before[i].content);
    EXPECT_EQ(after.brief, before[i].brief);
    EXPECT_EQ(after.brief_is_null, before[i].brief_is_null);
  }
}

// With the shared queue the server's named locks are checked too; without
// it there is no such line.
TEST_F(CheckTest, SharedQueueChecksTheClaims) {
  testsupport::ProcessResult result = Check({{"NEWSBRIEF_SHARED_QUEUE", "1"}});
  EXPECT_EQ(result.exit_status, 0) << result.out;
  EXPECT_EQ(Lines(result.out).size(), 6u) << result.out;
  EXPECT_EQ(LineOf(result, "claims"), "check claims: ok (named locks work, wsrep_on is off)")
      << result.out;
  EXPECT_EQ(LineOf(Check({}), "claims"), "");
}

TEST_F(CheckTest, ProxyForTheServiceShownWithoutItsPassword) {
  testsupport::ProcessResult result =
      Check({{"OPENAI_BASE_URL", "https://api.chat.invalid/v1"},
             {"HTTPS_PROXY", "http://user:pr0xy-secret@127.0.0.1:9"}});
  EXPECT_NE(
      LineOf(result, "settings").find("proxy for api.chat.invalid: http://user:***@127.0.0.1:9"),
      std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("pr0xy-secret"), std::string::npos) << result.out;
  EXPECT_EQ(LineOf(result, "chat service").rfind("check chat service: FAIL ", 0), 0u) << result.out;
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(CheckTest, WrongDatabasePasswordFailsTheDatabaseAndSkipsItsChecks) {
  const std::string wrong = "Wr0ng-db-password-42";
  testsupport::ProcessResult result = Check({{"NEWSBRIEF_DB_PASSWORD", wrong}});
  EXPECT_EQ(result.exit_status, 1) << result.out;
  const std::string database = LineOf(result, "database");
  EXPECT_EQ(database.rfind("check database: FAIL ", 0), 0u) << result.out;
  EXPECT_NE(database.find("Access denied"), std::string::npos) << database;
  EXPECT_NE(database.find("database rental"), std::string::npos) << database;
  EXPECT_EQ(LineOf(result, "table"), "check table: not checked (no database connection)");
  EXPECT_EQ(LineOf(result, "privileges"), "check privileges: not checked (no database connection)");
  // The other checks still run.
  EXPECT_EQ(LineOf(result, "chat service").rfind("check chat service: ok (", 0), 0u);
  EXPECT_EQ(result.out.find(wrong), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(wrong.substr(0, 10)), std::string::npos) << result.out;
}

TEST_F(CheckTest, MissingTableAndMissingPrivilegesFail) {
  ASSERT_EQ(db_->Execute("DROP TABLE rental.t_news"), "");
  testsupport::ProcessResult result = Check();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(LineOf(result, "database").rfind("check database: ok (", 0), 0u) << result.out;
  EXPECT_EQ(LineOf(result, "table"),
            "check table: FAIL there is no table t_news in database rental")
      << result.out;

  SetUp();
  ASSERT_EQ(db_->Execute("DROP USER IF EXISTS 'reader'@'%'; CREATE USER 'reader'@'%' IDENTIFIED "
                         "BY '" +
                         kPassword + "'; GRANT SELECT ON rental.t_news TO 'reader'@'%'"),
            "");
  Insert(1, SiteUrl("/long/a"), "Pending", "short");
  result = Check({{"NEWSBRIEF_DB_USER", "reader"}});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(LineOf(result, "table").rfind("check table: ok (", 0), 0u) << result.out;
  const std::string privileges = LineOf(result, "privileges");
  EXPECT_EQ(privileges.rfind("check privileges: FAIL no update, no insert: ", 0), 0u) << result.out;
  EXPECT_NE(privileges.find("UPDATE command denied"), std::string::npos) << privileges;
  EXPECT_EQ(RowOf(1).status, "Pending");
}

TEST_F(CheckTest, TextColumnOfAnotherTypeFails) {
  ASSERT_EQ(db_->Execute("ALTER TABLE rental.t_news MODIFY status INT NOT NULL DEFAULT 0"), "");
  testsupport::ProcessResult result = Check();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(LineOf(result, "table"), "check table: FAIL column status is int, not text")
      << result.out;
}

TEST_F(CheckTest, ChatServiceAnswers) {
  struct Case {
    std::string what;
    std::function<HttpReply()> models;
    int status;
    std::string line_start;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"a wrong key, echoed back",
       [] {
         return ChatError(401, "Incorrect API key provided: " + kApiKey.substr(0, 20) + "...");
       },
       1,
       "check chat service: FAIL ",
       {"status code: 401", "Incorrect API key provided"}},
      {"a refused key",
       [] { return ChatError(403, "not allowed"); },
       1,
       "check chat service: FAIL ",
       {"status code: 403", "not allowed"}},
      {"a list without the model",
       [] {
         return ModelList({"gpt-4o", "gpt-4o-mini", "o1", "o3", "text-x", "six", "seven"});
       },
       1,
       "check chat service: FAIL model gpt-3.5-turbo is not listed",
       {"listed: gpt-4o, gpt-4o-mini, o1, o3, text-x and 2 more"}},
      {"an empty list",
       [] { return ModelList({}); },
       1,
       "check chat service: FAIL model gpt-3.5-turbo is not listed",
       {"(the list is empty)"}},
      {"a model whose name only starts the same",
       [] { return ModelList({"gpt-3.5-turbo-16k"}); },
       1,
       "check chat service: FAIL model gpt-3.5-turbo is not listed",
       {}},
      {"no list (404)",
       [] { return ChatError(404, "no such path"); },
       0,
       "check chat service: not checked (the service lists no models",
       {"404"}},
      {"no list (405)",
       [] { return HttpReply::Text(405, "method not allowed"); },
       0,
       "check chat service: not checked (",
       {"405"}},
      {"a rate limit",
       [] { return ChatError(429, "slow down"); },
       1,
       "check chat service: FAIL ",
       {"status code: 429", "slow down"}},
      {"a server error",
       [] { return ChatError(503, "overloaded"); },
       1,
       "check chat service: FAIL ",
       {"status code: 503"}},
      {"a list that is not JSON",
       [] { return HttpReply::Text(200, "<html>hi</html>"); },
       1,
       "check chat service: FAIL ",
       {"not JSON"}},
  };
  for (const Case& c : cases) {
    SetModels(c.models);
    testsupport::ProcessResult result = Check();
    EXPECT_EQ(result.exit_status, c.status) << c.what << "\n" << result.out;
    const std::string line = LineOf(result, "chat service");
    EXPECT_EQ(line.rfind(c.line_start, 0), 0u) << c.what << "\n" << line;
    for (const std::string& part : c.shown) {
      EXPECT_NE(line.find(part), std::string::npos) << c.what << "\n" << line;
    }
    EXPECT_EQ(line.find(kApiKey.substr(0, 12)), std::string::npos) << c.what << "\n" << line;
    EXPECT_EQ(chat_requests_, 0) << c.what;
  }
}

TEST_F(CheckTest, ServiceThatIsNotThereFails) {
  testsupport::ProcessResult result = Check({{"OPENAI_BASE_URL", "http://127.0.0.1:9/v1"}});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(LineOf(result, "chat service")
                .rfind("check chat service: FAIL Get \"http://127.0.0.1:9/v1/models\": ", 0),
            0u)
      << result.out;
}

// A database that never answers costs its check about 30 s, not the run's
// whole time: the checks that need it are not checked, the others go on.
TEST_F(CheckTest, DatabaseThatNeverAnswersIsBounded) {
  testsupport::UnacceptingListener silent;
  ASSERT_TRUE(silent.ok());
  const std::string port = silent.host_port().substr(silent.host_port().rfind(':') + 1);
  testsupport::ProcessResult result = Check({{"NEWSBRIEF_DB_PORT", port}});
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_status, 1) << result.out;
  EXPECT_EQ(LineOf(result, "database"), "check database: FAIL no answer within 30 s") << result.out;
  EXPECT_EQ(LineOf(result, "table"), "check table: not checked (no database connection)");
  EXPECT_EQ(LineOf(result, "chat service").rfind("check chat service: ok (", 0), 0u) << result.out;
  EXPECT_EQ(Lines(result.out).size(), 5u) << result.out;
}

TEST_F(CheckTest, UnusableSettingEndsWithStatusTwo) {
  testsupport::ProcessResult result = Check({{"NEWSBRIEF_CONCURRENCY", "0"}});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out,
            "check settings: FAIL NEWSBRIEF_CONCURRENCY=\"0\": not a number from 1 to 64\n");
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace e2e
