/*
 * Starts one MariaDB server, one page server and one chat server for the test program, and runs
 * the job as a child process whose settings point at them. SetUpTestSuite creates the servers,
 * SetUp gives a test an empty table and the default chat answer, Insert fills the queue, a Run
 * variant executes the job, and Rows reads the outcome back. The chat handler runs apart from the
 * test body, so the answer it uses sits behind a mutex and its request count is atomic. The text
 * helpers build articles and cut timing-dependent parts out of the job's output before it is
 * compared.
 */
#include "e2e/job_fixture.h"

#include "support/gzip.h"

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <nlohmann/json.hpp>
#include <queue>
#include <regex>
#include <thread>

namespace e2e {

// A null db_ means that no suite has started the servers yet. The pointers belong to JobTest, so
// suites derived from it share them.
testsupport::MariaDbServer* JobTest::db_ = nullptr;
testsupport::HttpServer* JobTest::site_ = nullptr;
testsupport::HttpServer* JobTest::chat_ = nullptr;
ChatAnswer JobTest::answer_;
std::mutex JobTest::answer_mutex_;
std::atomic<int> JobTest::chat_requests_{0};

namespace {

// The bytes must equal the instruction the job appends to an article, or ArticleOf finds no match
// and returns the whole prompt. The digits stand in a literal of their own because a hex escape
// takes in as many hex digits as follow it: "\xb6300" would be read as one escape.
const std::string kSuffix =
    "\r\n\xe9\x80\x9a\xe8\xbf\x87\xe4\xbb\xa5\xe4\xb8\x8a\xe5\x86\x85\xe5\xae\xb9\xef\xbc\x8c"
    "\xe7\x94\x9f\xe6\x88\x90\xe4\xb8\xad\xe6\x96\x87\xe6\xa6\x82\xe8\xa6\x81\xef\xbc\x8c"
    "\xe6\x96\x87\xe5\xad\x97\xe6\x8e\xa7\xe5\x88\xb6"
    "300"
    "\xe5\xad\x97\xe4\xbb\xa5\xe5\x86\x85"
    "\xe3\x80\x82";

// Only the paragraph is article text. The title, scripts and noscript part are there to show up in
// the stored content if the job's extraction lets them through, since tests compare that content
// with LongText exactly.
std::string Page(const std::string& text) {
  return "<!DOCTYPE html><html><head><title>Title never stored</title>"
         "<script>var tracker = 1;</script></head><body><p>" +
         text + "</p><noscript>enable scripts</noscript><script>ads()</script></body></html>";
}

// The news site: pages by path.
testsupport::HttpReply Site(const testsupport::HttpRequest& request) {
  const std::string& path = request.target;
  if (path.rfind("/long/", 0) == 0) {
    return testsupport::HttpReply::Text(200, Page(LongText(path.substr(6))));
  }
  if (path.rfind("/slow/", 0) == 0) {
    // "/slow/MS/TAG": the long page of TAG, after MS milliseconds.
    size_t slash = path.find('/', 6);
    // For "/slow/1500/late" the second slash is at index 10, so characters 6 to 9 give 1500 ms and
    // the rest gives the tag "late".
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(path.substr(6, slash - 6))));
    return testsupport::HttpReply::Text(200, Page(LongText(path.substr(slash + 1))));
  }
  if (path == "/short") return testsupport::HttpReply::Text(200, Page("tiny"));
  if (path.rfind("/r/", 0) == 0) {
    // "/r/2" redirects to "/r/1", then to "/r/0", which serves the page: N redirects cost N + 1
    // requests.
    int left = std::stoi(path.substr(3));
    if (left == 0) return testsupport::HttpReply::Text(200, Page(LongText("redirected")));
    return testsupport::HttpReply::Redirect(302, "/r/" + std::to_string(left - 1));
  }
  if (path == "/gzip") {
    testsupport::HttpReply reply =
        testsupport::HttpReply::Text(200, testsupport::Gzip(Page(LongText("gzip"))));
    reply.headers.push_back({"Content-Encoding", "gzip"});
    return reply;
  }
  // The body is a full-length article, so only the status tells this page from a good one.
  if (path == "/missing") return testsupport::HttpReply::Text(404, Page(LongText("not-found")));
  if (path == "/stall") return testsupport::HttpReply::Stall();
  return testsupport::HttpReply::Text(404, "");
}

// Runs tasks on one thread that lives until the program ends.
class LongLivedThread {
 public:
  // The thread is detached and uses the members for as long as it runs, so an object of this class
  // must not be destroyed.
  LongLivedThread() : thread_([this] { Loop(); }) { thread_.detach(); }

  // Blocks until the task has run on the long-lived thread, then returns its result; an exception
  // thrown by the task comes out of get() here. A task must not call Run on the same object: it
  // would wait for the very thread it occupies.
  bool Run(std::function<bool()> task) {
    std::packaged_task<bool()> job(std::move(task));
    std::future<bool> done = job.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push(std::move(job));
    }
    ready_.notify_one();
    return done.get();
  }

 private:
  void Loop() {
    while (true) {
      std::packaged_task<bool()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers both a spurious wake-up and a job queued before this thread began
        // to wait.
        ready_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop();
      }
      // Runs with the mutex released, so other callers can queue jobs meanwhile.
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::queue<std::packaged_task<bool()>> jobs_;
  // Must stay the last member: members are initialised in order of declaration, and Loop uses the
  // mutex, the condition and the queue as soon as the thread starts.
  std::thread thread_;
};

// A variable that is set but empty counts as unset.
std::string ProgramFromEnvironment(const char* variable, const char* built) {
  const char* chosen = std::getenv(variable);
  return chosen != nullptr && *chosen != '\0' ? chosen : built;
}

}  // namespace

std::string JobProgram() {
  return ProgramFromEnvironment("NEWSBRIEF_E2E_PROGRAM", NEWSBRIEF_BINARY);
}

std::string TextProgram() {
  return ProgramFromEnvironment("NEWSBRIEF_E2E_TEXT_PROGRAM", NEWSBRIEF_TEXT_BINARY);
}

bool JobTest::RestartDatabase() {
  // Created on the first call and not deleted, which keeps the members alive for the detached
  // thread even while the program exits.
  static LongLivedThread* control = new LongLivedThread();
  return control->Run([] {
    db_->Kill9();
    return db_->Restart();
  });
}

std::string ArticleOf(const std::string& prompt) {
  // The size check comes first because the subtraction below is unsigned and would wrap for a
  // prompt shorter than the suffix.
  if (prompt.size() >= kSuffix.size() &&
      prompt.compare(prompt.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
    return prompt.substr(0, prompt.size() - kSuffix.size());
  }
  return prompt;
}

std::string Tag(std::string prefix, int64_t n) {
  prefix.append(std::to_string(n));
  return prefix;
}

std::string LongText(const std::string& tag, size_t bytes) {
  // Whole 27-byte phrases are added, so the result can run past the bound: the tag "gzip" with 400
  // bytes takes 15 phrases and ends at 409. A tag that is already long enough comes back
  // unchanged.
  std::string text = tag;
  while (text.size() < bytes) text += " lorem ipsum dolor sit amet";
  return text;
}

testsupport::HttpReply ChatReply(const std::string& content) {
  // The outer braces around the choice make an array of one object, since nlohmann::json turns a
  // list of key and value pairs into an object. The reply reports no token use.
  nlohmann::json reply = {
      {"id", "chatcmpl-e2e"},
      {"object", "chat.completion"},
      {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}}}}};
  testsupport::HttpReply r;
  r.status = 200;
  r.headers = {{"Content-Type", "application/json"}};
  r.body = reply.dump();
  return r;
}

testsupport::HttpReply ChatError(int status, const std::string& message) {
  testsupport::HttpReply r;
  r.status = status;
  r.headers = {{"Content-Type", "application/json"}};
  r.body = nlohmann::json{{"error", {{"message", message}, {"type", "test"}}}}.dump();
  return r;
}

void JobTest::SetUpTestSuite() {
  // GoogleTest calls this once for each suite; later suites in the same program reuse the running
  // servers.
  if (db_ != nullptr) return;
  db_ = new testsupport::MariaDbServer({"--max-allowed-packet=64M"});
  site_ = new testsupport::HttpServer(Site);
  chat_ = new testsupport::HttpServer([](const testsupport::HttpRequest& request) {
    ++chat_requests_;
    // Every request counts; only a completion request is answered as one.
    if (request.method != "POST") return ChatError(404, "no such path");
    std::string article = ArticleOf(nlohmann::json::parse(request.body)["messages"][0]["content"]);
    ChatAnswer answer;
    {
      // The answer is copied under the lock but called after its release. Answers may sleep for a
      // while, and holding the lock through that would make concurrent requests wait for one
      // another.
      std::lock_guard<std::mutex> lock(answer_mutex_);
      answer = answer_;
    }
    if (answer) return answer(article);
    return ChatReply("brief of " + std::to_string(article.size()) + " bytes");
  });
}

void JobTest::TearDownTestSuite() {
  // The servers live as long as the test program; the process end stops them
  // (the MariaDB server's destructor also removes its data folder).
}

// Must give a full reset whenever it is called: a test may call it again halfway to repeat a batch
// from the same starting point.
void JobTest::SetUp() {
  ASSERT_TRUE(db_->ok()) << db_->error();
  {
    std::lock_guard<std::mutex> lock(answer_mutex_);
    answer_ = nullptr;
  }
  chat_requests_ = 0;
  // Execute gives an empty string on success, so a failure shows its message in the assertion.
  // Dropping the database removes the rows of the test before.
  ASSERT_EQ(db_->Execute("DROP DATABASE IF EXISTS rental; CREATE DATABASE rental CHARACTER SET "
                         "utf8mb4; CREATE TABLE rental.t_news (id BIGINT NOT NULL PRIMARY KEY, "
                         "url VARCHAR(1024) NOT NULL DEFAULT '', brief TEXT NULL, status "
                         "VARCHAR(16) NOT NULL DEFAULT 'Pending', content MEDIUMTEXT NULL, "
                         "created_at VARCHAR(32) NOT NULL DEFAULT 'then')"),
            "");
  ASSERT_EQ(db_->CreateUser("newsbrief", kPassword), "");
}

std::map<std::string, std::string> JobTest::Environment(
    const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"},          {"TZ", "UTC"},
      {"NEWSBRIEF_DB_HOST", "127.0.0.1"}, {"NEWSBRIEF_DB_PORT", std::to_string(db_->port())},
      {"NEWSBRIEF_DB_USER", "newsbrief"}, {"NEWSBRIEF_DB_PASSWORD", kPassword},
      {"OPENAI_API_KEY", kApiKey},        {"OPENAI_BASE_URL", ChatUrl()},
  };
  // The suites run once more with the queue shared (ctest's *_shared_queue
  // entries), where one instance alone must see what it sees without.
  if (const char* shared = std::getenv("NEWSBRIEF_E2E_SHARED_QUEUE"); shared && *shared) {
    env["NEWSBRIEF_SHARED_QUEUE"] = shared;
  }
  // Applied last, so a test can replace a default, such as giving a wrong NEWSBRIEF_DB_PASSWORD to
  // make the start-up fail.
  for (const auto& [name, value] : extra) env[name] = value;
  return env;
}

// Looks for the two fixture values only; a different password passed through `extra` is not
// searched for.
void JobTest::ExpectNoSecret(const testsupport::ProcessResult& result) {
  for (const std::string& secret : {kPassword, kApiKey}) {
    EXPECT_EQ(result.out.find(secret), std::string::npos) << "secret on stdout:\n" << result.out;
    EXPECT_EQ(result.err.find(secret), std::string::npos) << "secret on stderr:\n" << result.err;
  }
}

testsupport::ProcessResult JobTest::Run(const std::map<std::string, std::string>& extra,
                                        std::chrono::seconds bound) {
  testsupport::ProcessResult result =
      testsupport::RunProcess(JobProgram(), {}, Environment(extra), bound);
  ExpectNoSecret(result);
  return result;
}

testsupport::ProcessResult JobTest::RunWatching(const std::map<std::string, std::string>& extra,
                                                const testsupport::WatchOutput& watch,
                                                std::chrono::seconds bound) {
  testsupport::ProcessResult result =
      testsupport::RunProcess(JobProgram(), {}, Environment(extra), bound, watch);
  ExpectNoSecret(result);
  return result;
}

// The limit is converted from MiB to KiB, so 512 becomes 524288. Because of the "&&", the job does
// not start if the shell refuses the limit.
testsupport::ProcessResult JobTest::RunWithAddressSpace(
    size_t mib, const std::map<std::string, std::string>& extra, std::chrono::seconds bound) {
  // `ulimit -v` counts KiB; "$0" is the program, run in the shell's place.
  testsupport::ProcessResult result = testsupport::RunProcess(
      "/bin/sh",
      {"-c", "ulimit -v " + std::to_string(mib * 1024) + " && exec \"$0\"", JobProgram()},
      Environment(extra), bound);
  ExpectNoSecret(result);
  return result;
}

void JobTest::Insert(int64_t id, const std::string& url, const std::string& status,
                     const std::optional<std::string>& content,
                     const std::optional<std::string>& brief) {
  // Writes a value as a hex literal, so quotes, line breaks and non-ASCII bytes need no escaping:
  // "short" becomes X'73686f7274'. No value gives NULL, which stays distinct from the empty text
  // X''.
  auto quote = [](const std::optional<std::string>& v) {
    if (!v) return std::string("NULL");
    std::string hex = "X'";
    static const char* digits = "0123456789abcdef";
    // Unsigned, because a byte of 0x80 or more could be negative as a plain char and give a
    // negative index into the digits.
    for (unsigned char c : *v) {
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    return hex + "'";
  };
  // A failed assertion leaves only this function; the calling test goes on without the row.
  ASSERT_EQ(db_->Execute("INSERT INTO rental.t_news (id, url, brief, status, content) VALUES (" +
                         std::to_string(id) + ", " + quote(url) + ", " + quote(brief) + ", " +
                         quote(status) + ", " + quote(content) + ")"),
            "");
}

std::vector<Row> JobTest::Rows() {
  std::vector<Row> rows;
  // Ordered by id because tests address rows by position. The indexes below follow the order of
  // the selected columns.
  for (const auto& r :
       db_->Query("SELECT id, url, brief, status, content FROM rental.t_news ORDER BY id")) {
    Row row;
    row.id = std::stoll(r[0].value_or("0"));
    row.url = r[1].value_or("");
    // Kept apart because `brief` reads as empty for both NULL and an empty text.
    row.brief_is_null = !r[2].has_value();
    row.brief = r[2].value_or("");
    row.status = r[3].value_or("");
    row.content = r[4].value_or("");
    rows.push_back(row);
  }
  return rows;
}

Row JobTest::RowOf(int64_t id) {
  for (const Row& row : Rows()) {
    if (row.id == id) return row;
  }
  // Records the failure without stopping the test, which then goes on with a default row whose id
  // is 0.
  ADD_FAILURE() << "no row " << id;
  return {};
}

std::string JobTest::SiteUrl(const std::string& path) { return site_->Url(path); }
std::string JobTest::ChatUrl() { return chat_->Url("/v1"); }

std::string WithoutSummary(const std::string& err) {
  // The time must have exactly one decimal: "0.4 s" matches and "0.42 s" does not. A summary of
  // another shape stays in the text, where the comparing test will show it.
  static const std::regex kSummary(
      "newsbrief: \\d+ records: \\d+ activated, \\d+ deactivated, \\d+ left pending, \\d+ not "
      "saved, (\\d+ left to another instance, )?(\\d+ not finished \\([^)\n]*\\), )?\\d+\\.\\d s(, "
      "\\d+ prompt \\+ \\d+ completion "
      "tokens)?\n$");
  return std::regex_replace(err, kSummary, "");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without LF ends at the end of the text; start then passes the size and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // Moving on by one character, not by the length of `what`, is what counts overlaps: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string WithoutSlowEntries(const std::string& out) {
  // The statement itself is matched as anything but an escape character, so SQL that spans several
  // lines is removed whole.
  static const std::regex kSlow(
      "\r\n\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \x1b\\[32m[^ \n]* \x1b\\[33mSLOW SQL >= "
      "200ms\n\x1b\\[0m\x1b\\[31;1m\\[[0-9.]+ms\\] \x1b\\[33m\\[rows:-?\\d+\\]\x1b\\[35m "
      "[^\x1b]*\x1b\\[0m\n?");
  return std::regex_replace(out, kSlow, "");
}

}  // namespace e2e
