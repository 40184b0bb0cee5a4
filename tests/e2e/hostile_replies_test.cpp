// build/newsbrief against answers and settings meant to end the run or draw a
// secret out: chat replies of 60 MiB, error bodies that echo the API key
// around the point where their excerpt is cut, passwords in URLs holding the
// characters that end a URL's parts, and page text full of terminal escapes.
// Each record costs only itself, and no output holds a secret or any 8-byte
// piece of one.
#include <regex>

#include "e2e/job_fixture.h"
#include "support/free_port.h"
#include "support/gzip.h"

namespace e2e {
namespace {

constexpr size_t kHugeBytes = size_t{60} << 20;
// The chat client's bound on an answer body.
constexpr size_t kReplyCap = size_t{1} << 20;
const std::string kTooLarge = "http: response body exceeds the limit of 1048576 bytes";

// The job's address space in the runs that take huge replies: a guard, not a
// measurement. A run of the job needs under 32 MiB of it (at 24 MiB it cannot
// start), so this leaves some 480 MiB over its own, while a reply of 60 MiB of
// `{},` built as a JSON value would take well over 1 GiB.
constexpr size_t kJobAddressSpaceMiB = 512;

// The 8-byte pieces of `secret` that `text` holds.
std::vector<std::string> PiecesShown(const std::string& text, const std::string& secret) {
  std::vector<std::string> shown;
  for (size_t at = 0; at + 8 <= secret.size(); ++at) {
    std::string piece = secret.substr(at, 8);
    if (text.find(piece) != std::string::npos) shown.push_back(piece);
  }
  return shown;
}

void ExpectNoPieceOf(const testsupport::ProcessResult& run, const std::string& secret) {
  for (const std::string* output : {&run.out, &run.err}) {
    std::vector<std::string> shown = PiecesShown(*output, secret);
    EXPECT_TRUE(shown.empty()) << shown.size() << " pieces of " << secret << " shown, first "
                               << shown.front() << ", in:\n"
                               << *output;
  }
}

void ExpectNoSecretPieces(const testsupport::ProcessResult& run) {
  ExpectNoPieceOf(run, kApiKey);
  ExpectNoPieceOf(run, kPassword);
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(text)) {
    if (line.rfind(start, 0) == 0) found.push_back(line);
  }
  return found;
}

std::string Quoted(const std::string& text) {
  static const std::regex kSpecial(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, kSpecial, R"(\$&)");
}

// `start`, then `unit` repeated until the body has at least `bytes` bytes,
// then `end`.
std::string Repeated(std::string start, const std::string& unit, size_t bytes,
                     const std::string& end = "") {
  start.reserve(bytes + unit.size() + end.size());
  while (start.size() < bytes) start += unit;
  return start + end;
}

testsupport::HttpReply JsonReply(int status, std::string body, bool gzip = false) {
  testsupport::HttpReply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "application/json"}};
  if (gzip) {
    reply.headers.push_back({"Content-Encoding", "gzip"});
    body = testsupport::Gzip(body);
  }
  reply.body = std::move(body);
  return reply;
}

// A hostile chat answer and what the job prints for it.
struct HugeCase {
  std::string tag;                   // the article starts with it
  testsupport::HttpReply reply;      // built once
  std::vector<std::string> printed;  // the lines before "finish", exactly
  std::string brief;                 // what the record's finish line shows
  bool about_the_service;            // the record is left Pending
};

const std::vector<HugeCase>& HugeCases() {
  static const std::vector<HugeCase>* cases = [] {
    const std::string choices = Repeated(R"({"choices":[)", "{},", kHugeBytes);
    const std::string nulls = Repeated("", "null,", kHugeBytes);
    const std::string detail = Repeated(R"({"detail":")", "x", kHugeBytes, R"("})");
    const size_t under = kReplyCap - 64;
    return new std::vector<HugeCase>{
        {"huge-choices", JsonReply(200, choices), {"ChatCompletion error: " + kTooLarge}, "", true},
        {"huge-choices-gzip",
         JsonReply(200, choices, true),
         {"ChatCompletion error: " + kTooLarge},
         "",
         true},
        {"huge-nulls", JsonReply(200, nulls), {"ChatCompletion error: " + kTooLarge}, "", true},
        {"huge-nulls-gzip",
         JsonReply(200, nulls, true),
         {"ChatCompletion error: " + kTooLarge},
         "",
         true},
        {"huge-error-gzip",
         JsonReply(500, detail, true),
         {"ChatCompletion error: error, status code: 500, message: " + kTooLarge},
         "",
         true},
        // Just under the bound, so the reader walks every choice.
        {"capped-choices",
         JsonReply(200, Repeated(R"({"choices":[{"message":{"content":"first"}},)", "{},", under,
                                 "{}]}")),
         {},
         "first",
         false},
        {"capped-unclosed",
         JsonReply(200, Repeated(R"({"choices":[)", "{},", under)),
         {"ChatCompletion error: unexpected end of JSON input"},
         "",
         true},
        // The first value is null: a reply without choices.
        {"capped-nulls",
         JsonReply(200, Repeated("", "null,", under)),
         {"ChatCompletion error: the reply has no choices"},
         "",
         false},
    };
  }();
  return *cases;
}

class HostileRepliesTest : public JobTest {};

// The finish line's status, and the row's, for a record whose brief is
// `brief`: a failure about the service leaves it Pending for a later run.
std::string StatusAfter(const HugeCase& c) {
  if (c.about_the_service) return "Pending";
  return c.brief.empty() ? "Deactivated" : "Activated";
}

// Each hostile answer is followed by an ordinary record, which must be briefed
// as usual: the run neither ends nor runs out of memory. One by one, and with
// several records in flight, so that several hostile answers arrive at once.
TEST_F(HostileRepliesTest, HugeChatRepliesCostOnlyTheirOwnRecord) {
  const std::vector<HugeCase>& cases = HugeCases();
  answer_ = [&cases](const std::string& article) {
    for (const HugeCase& c : cases) {
      if (article.rfind(c.tag + " ", 0) == 0) return c.reply;
    }
    return ChatReply("ok");
  };
  std::string expected;
  std::map<std::string, int> counts;
  for (size_t i = 0; i < cases.size(); ++i) {
    const HugeCase& c = cases[i];
    const std::string hostile = std::to_string(2 * i + 1), ordinary = std::to_string(2 * i + 2);
    for (const std::string& line : c.printed) expected += line + "\n";
    expected += "finish " + hostile + " " + c.brief + " " + StatusAfter(c) + "\n";
    expected += "finish " + ordinary + " ok Activated\n";
    ++counts[StatusAfter(c)];
    ++counts["Activated"];
  }
  const std::regex summary("newsbrief: " + std::to_string(2 * cases.size()) +
                           " records: " + std::to_string(counts["Activated"]) + " activated, " +
                           std::to_string(counts["Deactivated"]) + " deactivated, " +
                           std::to_string(counts["Pending"]) +
                           " left pending, 0 not saved, \\d+\\.\\d s\n");

  for (const char* concurrency : {"1", "8"}) {
    SCOPED_TRACE(concurrency);
    ASSERT_EQ(db_->Execute("DELETE FROM rental.t_news"), "");
    for (size_t i = 0; i < cases.size(); ++i) {
      Insert(2 * i + 1, "", "Pending", LongText(cases[i].tag));
      Insert(2 * i + 2, "", "Pending", LongText(Tag("ordinary", 2 * i + 2)));
    }
    testsupport::ProcessResult run =
        RunWithAddressSpace(kJobAddressSpaceMiB, {{"NEWSBRIEF_CONCURRENCY", concurrency}});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.err, summary)) << run.err;
    EXPECT_EQ(WithoutSlowEntries(run.out), expected);
    ExpectNoSecretPieces(run);

    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].tag);
      Row hostile = RowOf(2 * i + 1);
      EXPECT_EQ(hostile.status, StatusAfter(cases[i]));
      EXPECT_EQ(hostile.brief, cases[i].brief);
      EXPECT_FALSE(hostile.brief_is_null);
      EXPECT_EQ(RowOf(2 * i + 2).status, "Activated");
    }
  }
}

// Failure answers whose body holds no error object but echoes the key, the
// key starting at each byte from 140 to 210: the excerpt of such a body is
// cut at 200 bytes, before, inside or after the key. Each body names its
// case first, so that the lines can be told apart in any order.
TEST_F(HostileRepliesTest, ErrorBodiesEchoingTheKeyShowNoPieceOfIt) {
  auto body_for = [](size_t key_at) {
    std::string body = R"({"detail":"case )" + std::to_string(key_at) + " ";
    return body + std::string(key_at - body.size(), '.') + kApiKey + R"("})";
  };
  // Other ways of echoing it, in the error's message: whole, spelled with
  // escapes, and a start of it as services show a key they refuse.
  const std::string spelled = "\\u0073" + kApiKey.substr(1, 5) + "\\u0054" + kApiKey.substr(7);
  ASSERT_EQ(spelled.find(kApiKey.substr(0, 8)), std::string::npos);
  const std::vector<std::string> messages = {
      "Incorrect API key provided: " + kApiKey + ".",
      "key " + spelled,
      "Incorrect API key provided: " + kApiKey.substr(0, 14) + "**********AB.",
  };
  constexpr size_t kFirst = 140, kLast = 210;
  auto status_of = [](size_t n) { return n % 2 == 0 ? 400 : 500; };
  answer_ = [&](const std::string& article) {
    size_t n = std::stoul(article.substr(4));
    if (n >= kFirst) return JsonReply(status_of(n), body_for(n));
    return JsonReply(status_of(n), R"({"error":{"message":"case )" + std::to_string(n) + " " +
                                       messages.at(n) + R"("}})");
  };
  int64_t id = 0;
  for (size_t n = 0; n < messages.size(); ++n) {
    Insert(++id, "", "Pending", LongText(Tag("key ", n)));
  }
  for (size_t n = kFirst; n <= kLast; ++n) Insert(++id, "", "Pending", LongText(Tag("key ", n)));

  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  ExpectNoSecretPieces(run);

  std::map<size_t, std::string> shown_for;  // what follows "message: ", by case
  static const std::regex kLine(
      R"(ChatCompletion error: error, status code: (\d+), message: (.*(case (\d+) .*)))");
  for (const std::string& text : LinesStartingWith(run.out, "ChatCompletion error: ")) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, kLine)) << text;
    size_t n = std::stoul(match[4]);
    EXPECT_EQ(std::stoi(match[1]), status_of(n)) << text;
    EXPECT_TRUE(shown_for.emplace(n, match[2]).second) << "twice: " << text;
  }
  ASSERT_EQ(shown_for.size(), messages.size() + kLast - kFirst + 1) << run.out;
  for (size_t n = 0; n < messages.size(); ++n) {
    EXPECT_NE(shown_for[n].find("***"), std::string::npos) << shown_for[n];
  }
  const std::string head = "no error object in the reply: ";
  for (size_t n = kFirst; n <= kLast; ++n) {
    SCOPED_TRACE(shown_for[n]);
    ASSERT_EQ(shown_for[n].rfind(head, 0), 0u);
    // The body with the key shown as ***, whole or cut to 200 bytes and "...".
    std::string masked = body_for(n).replace(n, kApiKey.size(), "***");
    std::string shown = shown_for[n].substr(head.size());
    if (shown != masked) {
      ASSERT_GE(shown.size(), 3u);
      EXPECT_EQ(shown.substr(shown.size() - 3), "...");
      shown.resize(shown.size() - 3);
      EXPECT_LE(shown.size(), 200u);
      EXPECT_EQ(masked.rfind(shown, 0), 0u);
    }
    // Where the key starts inside the excerpt, the mark shows it was there.
    if (n + 3 <= 200) {
      EXPECT_NE(shown.find("***"), std::string::npos);
    }
  }
}

// A password holding "/", "?" and "#" unencoded, which a URL parser could take
// for the end of the host part.
const std::string kUrlPassword = "S3cr/et?#pw";

TEST_F(HostileRepliesTest, PasswordInTheBaseUrlIsHiddenInEveryChatError) {
  const uint16_t closed = testsupport::FreePort();
  ASSERT_NE(closed, 0);
  const std::string host_port = "127.0.0.1:" + std::to_string(closed);
  // Percent-encoded as it should be: a usable URL whose service is not there.
  // (Written unencoded it cannot be parsed, and stops the start: below.)
  for (const std::string& password : {std::string("S3cr%2Fet%3F%23pw")}) {
    SCOPED_TRACE(password);
    ASSERT_EQ(db_->Execute("DELETE FROM rental.t_news"), "");
    Insert(1, "", "Pending", LongText("first"));
    Insert(2, "", "Pending", LongText("second"));
    testsupport::ProcessResult run =
        Run({{"OPENAI_BASE_URL", "http://user:" + password + "@" + host_port + "/v1"}});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    ExpectNoPieceOf(run, password);
    ExpectNoPieceOf(run, kUrlPassword);
    ExpectNoSecretPieces(run);
    const std::string line = "ChatCompletion error: Post \"http://user:\\*\\*\\*@" +
                             Quoted(host_port) + "/v1/chat/completions\": [^\n]+\n";
    EXPECT_TRUE(
        std::regex_match(WithoutSlowEntries(run.out),
                         std::regex(line + "finish 1  Pending\n" + line + "finish 2  Pending\n")))
        << run.out;
  }
  EXPECT_EQ(chat_requests_.load(), 0);
}

TEST_F(HostileRepliesTest, UnusableBaseUrlStopsTheStartWithoutThePassword) {
  Insert(1, "", "Pending", LongText("untouched"));
  const std::string userinfo = "user:" + kUrlPassword + "@";
  const std::string port = std::to_string(testsupport::FreePort());
  for (const std::string& url : {"ftp://" + userinfo + "127.0.0.1:" + port + "/v1",
                                 "http://" + userinfo + "127.0.0.1:99999/v1",
                                 "http://" + userinfo + "127.0.0.1:" + port + "/v1"}) {
    SCOPED_TRACE(url);
    testsupport::ProcessResult run = Run({{"OPENAI_BASE_URL", url}});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("panic: OPENAI_BASE_URL", 0), 0u) << run.err;
    ExpectNoPieceOf(run, kUrlPassword);
  }
  EXPECT_EQ(RowOf(1).status, "Pending");
}

// A proxy value whose password holds "@", "/", "?" and "#" unencoded. Read
// by the standard rules, the proxy is 127.1 on port 1; read with the last
// "@", it is a port of 127.0.0.1. Such a value reads two ways: it stops the
// start, naming the variable, before any record is touched, and the
// password does not show.
TEST_F(HostileRepliesTest, ProxyValueThatReadsTwoWaysStopsTheStartUnshown) {
  const std::string closed = std::to_string(testsupport::FreePort());
  struct Case {
    std::string variable, proxy, password;
  };
  const Case cases[] = {
      {"HTTP_PROXY", "http://u:p@127.1:1/w?rd#x@127.0.0.1:" + closed, "p@127.1:1/w?rd#x"},
      {"https_proxy", "u:p@127.1:1/w?rd#x@127.0.0.1:" + closed, "p@127.1:1/w?rd#x"},
      {"HTTPS_PROXY", "u:p@127.1:99999/w?rd#x@127.0.0.1:" + closed, "p@127.1:99999/w?rd#x"},
      {"http_proxy", "http://u:1234/5678@127.0.0.1:" + closed, "1234/5678"},
  };
  ASSERT_EQ(db_->Execute("DELETE FROM rental.t_news"), "");
  Insert(1, "http://news.example/plain", "Pending", "short");
  Insert(2, "", "Pending", LongText("local"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy);
    testsupport::ProcessResult run = Run({{c.variable, c.proxy}});
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("panic: " + c.variable + ": invalid proxy address \"", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find(": the URL reads two ways; percent-encode the password\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find(c.password), std::string::npos) << run.err;
    ExpectNoPieceOf(run, c.password);
    ExpectNoSecretPieces(run);
  }
  EXPECT_EQ(RowOf(1).status, "Pending");
  EXPECT_EQ(RowOf(2).status, "Pending");
  EXPECT_EQ(chat_requests_.load(), 0);
}

// A record's url whose password holds "/" unencoded reads two ways: the
// fetch fails before any connection, and the line shows the url the second
// way, its would-be password hidden, so no piece of it reaches a host or the
// output. A port before a later "@" reads as a password of digits too.
// (Without user information or a port, an "@" later on is an ordinary part
// of the url: local servers all have a port, so the url test shows that.)
TEST_F(HostileRepliesTest, RecordUrlThatReadsTwoWaysIsNeverFetched) {
  std::atomic<int> first_requests{0}, second_requests{0};
  testsupport::HttpServer first([&](const testsupport::HttpRequest&) {
    ++first_requests;
    return testsupport::HttpReply::Text(200, "<body>" + LongText("first") + "</body>");
  });
  testsupport::HttpServer second([&](const testsupport::HttpRequest& request) {
    ++second_requests;
    return testsupport::HttpReply::Text(
        200, "<body>" + LongText("second " + request.target) + "</body>");
  });
  const std::string a = first.HostPort(), b = second.HostPort();
  Insert(1, "http://bu:Ba@" + a + "/Tail9@" + b + "/", "Pending", "short");
  Insert(2, "http://u:123/x@" + b + "/", "Pending", "short");
  Insert(3, "http://" + a + "/share?to=a@" + b + "/", "Pending", "short");
  Insert(4, first.Url("/after"), "Pending", "short");
  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(WithoutSlowEntries(run.out),
            "get Html false Get \"http://bu:***@" + b +
                "/\": the URL reads two ways; percent-encode the password\n"
                "finish 1  Deactivated\n"
                "get Html false Get \"http://u:***@" +
                b +
                "/\": the URL reads two ways; percent-encode the password\n"
                "finish 2  Deactivated\n"
                "get Html false Get \"http://127.0.0.1:***@" +
                b +
                "/\": the URL reads two ways; percent-encode the password\n"
                "finish 3  Deactivated\n"
                "finish 4 brief of 410 bytes Activated\n");
  for (const std::string* output : {&run.out, &run.err}) {
    for (const std::string& piece : {std::string("Ba@"), std::string("Tail9"), std::string("123/x"),
                                     first.HostPort() + "/share"}) {
      EXPECT_EQ(output->find(piece), std::string::npos) << piece << " in " << *output;
    }
  }
  EXPECT_EQ(first_requests.load(), 1);  // record 4 only
  EXPECT_EQ(second_requests.load(), 0);
  EXPECT_EQ(RowOf(1).content, "short");
  EXPECT_EQ(RowOf(4).status, "Activated");
}

// A base URL with an "@" after its host, or with a query or a fragment,
// stops the start with the reason; nothing is asked of any service.
TEST_F(HostileRepliesTest, BaseUrlThatCannotCarryTheRequestsStopsTheStart) {
  Insert(1, "", "Pending", LongText("untouched"));
  testsupport::HttpServer other(
      [](const testsupport::HttpRequest&) { return testsupport::HttpReply::Text(500, ""); });
  const std::string chat = ChatUrl();  // http://127.0.0.1:PORT/v1
  const std::string chat_host = chat.substr(7, chat.find('/', 7) - 7);
  const std::pair<std::string, std::string> cases[] = {
      {"http://bu:Ba@" + chat_host + "/Tail9@" + other.HostPort() + "/v1",
       "an \"@\" after the host reads two ways; percent-encode the password"},
      {"http://u:123/x@" + other.HostPort() + "/v1",
       "an \"@\" after the host reads two ways; percent-encode the password"},
      {chat + "?api-version=1", "a query (\"?...\") has no place in it"},
      {chat + "#x", "a fragment (\"#...\") has no place in it"},
  };
  for (const auto& [url, reason] : cases) {
    SCOPED_TRACE(url);
    testsupport::ProcessResult run = Run({{"OPENAI_BASE_URL", url}});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("panic: OPENAI_BASE_URL=\"", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    for (const char* piece : {"Tail9", "123/x"}) {
      EXPECT_EQ(run.err.find(piece), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(chat_requests_.load(), 0);
  EXPECT_EQ(other.Requests().size(), 0u);
  EXPECT_EQ(RowOf(1).status, "Pending");
}

class EscapesTest : public JobTest {
 protected:
  void TearDown() override { ASSERT_EQ(db_->Execute("SET GLOBAL sql_mode=DEFAULT"), ""); }
};

// Page text whose save fails: the database layer's entry shows the statement's
// values with every control character written out, so the page cannot clear
// the screen, retitle the window or ask the terminal to answer.
TEST_F(EscapesTest, EscapesInPageTextReachTheLogWrittenOut) {
  // Clear screen, window title ended by BEL, device status report, and CSI
  // as the C1 control U+009B.
  const std::string text =
      "x\x1b[2J\x1b]0;owned\x07y\x1b[6nz\xc2\x9b"
      "31m!";
  testsupport::HttpServer pages([&text](const testsupport::HttpRequest&) {
    return testsupport::HttpReply::Text(200, "<body><p>" + text + "</p></body>");
  });
  ASSERT_EQ(db_->Execute("SET GLOBAL sql_mode='STRICT_TRANS_TABLES'; "
                         "ALTER TABLE rental.t_news MODIFY content VARCHAR(8) NULL"),
            "");
  Insert(1, pages.Url("/escapes"), "Pending", "as read");
  testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(WithoutSummary(run.err), "");

  const std::string shown = "x\\x1b[2J\\x1b]0;owned\\x07y\\x1b[6nz\\xc2\\x9b31m!";
  const std::string statement = "UPDATE `t_news` SET `url`='" + pages.Url("/escapes") +
                                "',`brief`='',`status`='Deactivated',`content`='" + shown +
                                "' WHERE `id` = 1";
  const std::regex expected(
      "skip 1\nfinish 1  Deactivated\n"
      R"(\r\n\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \x1b\[31;1m[^ \n]+ \x1b\[35;1m)"
      R"(Error 1406 \(22001\): Data too long for column 'content' at row 1)"
      R"(\n\x1b\[0m\x1b\[33m\[\d+\.\d{3}ms\] \x1b\[34;1m\[rows:0\]\x1b\[0m )" +
      Quoted(statement) +
      "\nsave Error 1406 \\(22001\\): Data too long for column 'content' at row 1\n");
  EXPECT_TRUE(std::regex_match(WithoutSlowEntries(run.out), expected)) << run.out;
  // Byte by byte: of the page's controls, none reaches the output raw.
  for (const char* raw : {"\x1b[2J", "\x1b]", "\x07", "\x1b[6n", "\xc2\x9b"}) {
    EXPECT_EQ(run.out.find(raw), std::string::npos) << "raw control in:\n" << run.out;
  }
  Row row = RowOf(1);
  EXPECT_EQ(row.status, "Deactivated");
  EXPECT_EQ(row.content, "as read");
}

}  // namespace
}  // namespace e2e
