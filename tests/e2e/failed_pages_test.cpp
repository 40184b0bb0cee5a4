// A page that answers with an error status, or with a body that is no page,
// is a failed fetch: no brief, the stored content kept, one "get Html false"
// line. NEWSBRIEF_FETCH_RETRIES tries a page again after a failure that may
// pass, after the wait the site asks for, without holding up other records.
#include <regex>

#include "e2e/job_fixture.h"
#include "support/gzip.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using testsupport::HttpReply;

std::string ArticlePage(const std::string& tag) {
  return "<!DOCTYPE html><html><body><p>" + LongText(tag) + "</p></body></html>";
}

// What a news site shows with an error status: menu and footer, well over
// 300 bytes of text.
std::string ErrorPage(const std::string& what) {
  return "<!DOCTYPE html><html><body><nav>" + LongText("Home News Sport Weather", 600) +
         "</nav><h1>" + what + "</h1><footer>" + LongText("About us Contact", 600) +
         "</footer></body></html>";
}

std::string Quoted(const std::string& text) {
  static const std::regex kSpecial(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, kSpecial, R"(\$&)");
}

HttpReply Typed(const std::string& type, std::string body) {
  HttpReply reply = HttpReply::Text(200, std::move(body));
  reply.headers = {{"Content-Type", type}};
  return reply;
}

HttpReply Unavailable(std::optional<std::string> retry_after = std::nullopt) {
  HttpReply reply = HttpReply::Text(503, ErrorPage("Down for maintenance"));
  if (retry_after) reply.headers.push_back({"Retry-After", *retry_after});
  return reply;
}

// A site whose answers each test sets per path, given in turn (the last one
// for ever after), and which keeps the time of every request.
class ScriptedSite {
 public:
  ScriptedSite()
      : server_([this](const testsupport::HttpRequest& request) { return Answer(request); }) {}

  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    script_.clear();
    seen_.clear();
    on_request_ = nullptr;
  }
  void Set(const std::string& path, std::vector<HttpReply> replies) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_[path] = std::move(replies);
  }
  // Called with the path and its request number (1 for the first) before
  // each answer.
  void OnRequest(std::function<void(const std::string&, size_t)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    on_request_ = std::move(hook);
  }
  std::vector<Clock::time_point> Seen(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_[path];
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }

 private:
  HttpReply Answer(const testsupport::HttpRequest& request) {
    std::function<void(const std::string&, size_t)> hook;
    HttpReply reply = HttpReply::Text(404, "");
    size_t number = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::vector<Clock::time_point>& seen = seen_[request.target];
      seen.push_back(Clock::now());
      number = seen.size();
      if (auto it = script_.find(request.target); it != script_.end() && !it->second.empty()) {
        reply = it->second[std::min(number, it->second.size()) - 1];
      }
      hook = on_request_;
    }
    if (hook) hook(request.target, number);
    return reply;
  }

  std::mutex mutex_;
  std::map<std::string, std::vector<HttpReply>> script_;
  std::map<std::string, std::vector<Clock::time_point>> seen_;
  std::function<void(const std::string&, size_t)> on_request_;
  testsupport::HttpServer server_;  // last: stopped before the rest goes
};

class FailedPageTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    site().Reset();
  }
  static ScriptedSite& site() {
    static ScriptedSite* site = new ScriptedSite();
    return *site;
  }
};

TEST_F(FailedPageTest, ErrorStatusesAndBodiesThatAreNoPageGetNoBrief) {
  struct Case {
    std::string path;
    HttpReply reply;
    std::string line;  // after `get Html false Get "URL": `; empty: the page is read
  };
  HttpReply png = Typed("image/png", "\x89PNG\r\n\x1a\n" + std::string(4096, '\0'));
  HttpReply bare = HttpReply::Text(200, ArticlePage("bare"));
  bare.headers.clear();
  const std::vector<Case> cases = {
      {"/gone-404", HttpReply::Text(404, ErrorPage("Page not found")), "status 404 Not Found"},
      {"/gone-410", HttpReply::Text(410, ErrorPage("This article was removed")), "status 410 Gone"},
      {"/busy-503", Unavailable(), "status 503 Service Unavailable"},
      {"/moved", HttpReply::Redirect(301, "/gone-404"), "status 404 Not Found"},
      {"/report.pdf", Typed("application/pdf", "%PDF-1.7\n" + ArticlePage("pdf")),
       "not a page: application/pdf"},
      {"/photo.png", png, "not a page: image/png"},
      {"/archive.zip", Typed("Application/ZIP; name=\"a.html\"", "PK\x03\x04" + ArticlePage("zip")),
       "not a page: application/zip"},
      {"/plain", Typed("text/plain; charset=utf-8", LongText("plain")), ""},
      {"/bare", bare, ""},
  };
  int64_t id = 0;
  for (const Case& c : cases) {
    site().Set(c.path, {c.reply});
    ++id;
    Insert(id, site().Url(c.path), "Pending", "stored " + std::to_string(id));
  }

  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::string expected;
  id = 0;
  for (const Case& c : cases) {
    const std::string n = std::to_string(++id);
    if (c.line.empty()) {
      expected += "finish " + n + " brief of [0-9]+ bytes Activated\n";
      continue;
    }
    // The address that gave the status: the last after redirects.
    const std::string gave = c.path == "/moved" ? "/gone-404" : c.path;
    expected += "get Html false Get \"" + Quoted(site().Url(gave)) + "\": " + Quoted(c.line) +
                "\nfinish " + n + "  Deactivated\n";
  }
  const std::string out = WithoutSlowEntries(run.out);
  EXPECT_TRUE(std::regex_match(out, std::regex(expected))) << out;

  id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Row row = RowOf(++id);
    if (c.line.empty()) {
      EXPECT_EQ(row.status, "Activated");
      EXPECT_NE(row.content.find(c.path == "/plain" ? "plain lorem" : "bare lorem"),
                std::string::npos);
    } else {
      EXPECT_EQ(row.status, "Deactivated");
      EXPECT_EQ(row.brief, "");
      EXPECT_EQ(row.content, "stored " + std::to_string(id));
    }
  }
  // Only the two pages were asked about.
  EXPECT_EQ(chat_requests_.load(), 2);
  // Nothing is tried twice without NEWSBRIEF_FETCH_RETRIES.
  EXPECT_EQ(site().Seen("/busy-503").size(), 1u);
}

HttpReply Coded(std::string body, std::vector<std::string> codings) {
  HttpReply reply = HttpReply::Text(200, std::move(body));
  for (const std::string& coding : codings) reply.headers.push_back({"Content-Encoding", coding});
  return reply;
}

// x-gzip is gzip, a stack of gzip layers is undone and identity is none: the
// page's text is briefed. A body in any other coding is never taken for the
// page: the fetch fails, unread, and is not tried again. A body that cannot
// be read to its end fails with its cause after the URL, like every failed
// fetch.
TEST_F(FailedPageTest, BodiesInACodingNotUndoneFailTheFetch) {
  struct Case {
    std::string path;
    HttpReply reply;
    std::string line;  // after `get Html false Get "URL": `; empty: the page is read
  };
  const std::string page = ArticlePage("coded");
  const std::vector<Case> cases = {
      {"/x-gzip", Coded(testsupport::Gzip(page), {"x-gzip"}), ""},
      {"/twice", Coded(testsupport::Gzip(testsupport::Gzip(page)), {"gzip, X-Gzip"}), ""},
      {"/fields", Coded(testsupport::Gzip(testsupport::Gzip(page)), {"gzip", "identity, gzip"}),
       ""},
      {"/identity", Coded(page, {"identity"}), ""},
      {"/br", Coded("\x1b\x3f\x00\xf8" + page, {"br"}), "unsupported content coding \"br\""},
      {"/deflate", Coded(page, {"deflate"}), "unsupported content coding \"deflate\""},
      {"/gzip-then-br", Coded(testsupport::Gzip(page), {"gzip", "br"}),
       "unsupported content coding \"br\""},
      {"/damaged", Coded(page, {"gzip"}), "gzip: invalid header"},
      {"/cut", HttpReply::Raw("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + page),
       "unexpected EOF"},
  };
  int64_t id = 0;
  for (const Case& c : cases) {
    site().Set(c.path, {c.reply});
    ++id;
    Insert(id, site().Url(c.path), "Pending", "stored " + std::to_string(id));
  }

  testsupport::ProcessResult run = Run({{"NEWSBRIEF_FETCH_RETRIES", "2"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  std::string expected;
  id = 0;
  for (const Case& c : cases) {
    const std::string n = std::to_string(++id);
    if (c.line.empty()) {
      expected += "finish " + n + " brief of [0-9]+ bytes Activated\n";
    } else {
      expected += "get Html false Get \"" + Quoted(site().Url(c.path)) + "\": " + Quoted(c.line) +
                  "\nfinish " + n + "  Deactivated\n";
    }
  }
  const std::string out = WithoutSlowEntries(run.out);
  EXPECT_TRUE(std::regex_match(out, std::regex(expected))) << out;
  id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Row row = RowOf(++id);
    if (c.line.empty()) {
      EXPECT_EQ(row.status, "Activated");
      EXPECT_EQ(row.content.rfind("coded lorem", 0), 0u) << row.content;
    } else {
      EXPECT_EQ(row.status, "Deactivated");
      EXPECT_EQ(row.content, "stored " + std::to_string(id));
    }
    EXPECT_EQ(site().Seen(c.path).size(), 1u);
  }
  EXPECT_EQ(chat_requests_.load(), 4);
}

TEST_F(FailedPageTest, AnUnavailablePageIsFetchedAgainAfterAWait) {
  site().Set("/once", {Unavailable(), HttpReply::Text(200, ArticlePage("back"))});
  site().Set("/asked", {Unavailable("1"), HttpReply::Text(200, ArticlePage("asked"))});
  Insert(1, site().Url("/once"), "Pending", "");
  Insert(2, site().Url("/asked"), "Pending", "");

  testsupport::ProcessResult run = Run({{"NEWSBRIEF_FETCH_RETRIES", "2"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::string out = WithoutSlowEntries(run.out);
  EXPECT_TRUE(std::regex_match(
      out, std::regex("finish 1 brief of [0-9]+ bytes Activated\nfinish 2 brief of [0-9]+ "
                      "bytes Activated\n")))
      << out;
  EXPECT_EQ(RowOf(1).status, "Activated");
  EXPECT_EQ(RowOf(2).status, "Activated");
  // The backoff: 0.5 s shortened by up to a quarter.
  const auto once = site().Seen("/once");
  ASSERT_EQ(once.size(), 2u);
  EXPECT_GE(once[1] - once[0], std::chrono::milliseconds(370));
  EXPECT_LT(once[1] - once[0], std::chrono::milliseconds(1000));
  // The wait the site asked for.
  const auto asked = site().Seen("/asked");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_GE(asked[1] - asked[0], std::chrono::milliseconds(1000));
}

TEST_F(FailedPageTest, APageThatStaysUnavailablePrintsOneLine) {
  site().Set("/down", {Unavailable("1")});
  Insert(1, site().Url("/down"), "Pending", "as stored");

  testsupport::ProcessResult run = Run({{"NEWSBRIEF_FETCH_RETRIES", "2"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(WithoutSlowEntries(run.out), "get Html false Get \"" + site().Url("/down") +
                                             "\": status 503 Service Unavailable\n"
                                             "finish 1  Deactivated\n");
  EXPECT_EQ(site().Seen("/down").size(), 3u);
  EXPECT_GE(run.elapsed, std::chrono::seconds(2));
  Row row = RowOf(1);
  EXPECT_EQ(row.status, "Deactivated");
  EXPECT_EQ(row.content, "as stored");
}

// With records in flight, a page that waits to be fetched again holds back
// neither the records before it (saved while it waits) nor those after it
// (their pages and briefs asked for while it waits).
TEST_F(FailedPageTest, AWaitToFetchAgainHoldsUpNoOtherRecord) {
  constexpr int kWaiting = 4, kLast = 12;
  site().Set("/down", {Unavailable("1")});
  for (int id = 1; id <= kLast; ++id) {
    const std::string path = id == kWaiting ? "/down" : "/page/" + std::to_string(id);
    if (id != kWaiting) site().Set(path, {HttpReply::Text(200, ArticlePage(Tag("p", id)))});
    Insert(id, site().Url(path), "Pending", "");
  }
  // The second try comes after a wait of a second, long after every other
  // record could be done.
  std::atomic<int> saved_before_retry{-1};
  site().OnRequest([&](const std::string& path, size_t number) {
    if (path != "/down" || number != 2) return;
    saved_before_retry = std::stoi(
        db_->QueryValue("SELECT COUNT(*) FROM rental.t_news WHERE status = 'Activated' AND id < " +
                        std::to_string(kWaiting)));
  });

  std::mutex asked_mutex;
  std::vector<Clock::time_point> asked;
  answer_ = [&](const std::string& article) {
    std::lock_guard<std::mutex> lock(asked_mutex);
    asked.push_back(Clock::now());
    return ChatReply("brief of " + std::to_string(article.size()) + " bytes");
  };

  testsupport::ProcessResult run =
      Run({{"NEWSBRIEF_FETCH_RETRIES", "2"}, {"NEWSBRIEF_CONCURRENCY", "8"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(saved_before_retry.load(), kWaiting - 1);
  const auto down = site().Seen("/down");
  ASSERT_EQ(down.size(), 3u);
  for (int id = kWaiting + 1; id <= kLast; ++id) {
    const auto page = site().Seen("/page/" + std::to_string(id));
    ASSERT_EQ(page.size(), 1u) << id;
    EXPECT_LT(page[0], down[1]) << id;
  }
  ASSERT_EQ(asked.size(), size_t{kLast - 1});
  for (Clock::time_point at : asked) EXPECT_LT(at, down[1]);
  // The output is that of the records one by one.
  std::string expected;
  for (int id = 1; id <= kLast; ++id) {
    if (id == kWaiting) {
      expected += "get Html false Get \"" + site().Url("/down") +
                  "\": status 503 Service Unavailable\nfinish " + std::to_string(id) +
                  "  Deactivated\n";
    } else {
      expected += "finish " + std::to_string(id) + " brief of " +
                  std::to_string(LongText(Tag("p", id)).size()) + " bytes Activated\n";
    }
  }
  EXPECT_EQ(WithoutSlowEntries(run.out), expected);
}

}  // namespace
}  // namespace e2e
