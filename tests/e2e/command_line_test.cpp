// The command lines of newsbrief and newsbrief-text, run as a user would:
// --help and --version print and exit 0 without reading a setting or opening
// a connection; anything else is a usage error (status 2), also with nothing
// touched.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/job_fixture.h"

namespace e2e {
namespace {

using std::chrono::seconds;

// A TCP listener on 127.0.0.1 that counts the connections made to it and
// closes each at once, so that a client gets an error instead of waiting.
class ConnectionCounter {
 public:
  ConnectionCounter() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd_, 64) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 20) > 0) Drain();
      }
    });
  }
  ~ConnectionCounter() {
    Stop();
    ::close(fd_);
  }

  uint16_t port() const { return port_; }

  // Every connection made so far, those still waiting to be accepted included.
  int Connections() {
    Stop();
    Drain();
    return accepted_;
  }

 private:
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void Drain() {
    int client;
    while ((client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
      ++accepted_;
      ::close(client);
    }
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// The job's settings aimed at `port` for the database and the chat service.
std::map<std::string, std::string> SettingsFor(uint16_t port) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/v1";
  return {{"PATH", "/usr/bin:/bin"},
          {"NEWSBRIEF_DB_HOST", "127.0.0.1"},
          {"NEWSBRIEF_DB_PORT", std::to_string(port)},
          {"NEWSBRIEF_DB_PASSWORD", kPassword},
          {"OPENAI_API_KEY", kApiKey},
          {"OPENAI_BASE_URL", url},
          {"HTTP_PROXY", url},
          {"HTTPS_PROXY", url}};
}

struct Case {
  std::vector<std::string> args;
  int status;
  std::string out;  // the whole of standard output, or its start when `out_prefix`
  bool out_prefix;
  std::string err;  // a part of standard error; empty: standard error is empty
};

void ExpectOutcome(const Case& c, const testsupport::ProcessResult& run, const std::string& how) {
  EXPECT_EQ(run.exit_status, c.status) << how << run.err;
  if (c.out_prefix) {
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << how;
  } else {
    EXPECT_EQ(run.out, c.out) << how;
  }
  if (c.err.empty()) {
    EXPECT_EQ(run.err, "") << how;
  } else {
    EXPECT_NE(run.err.find(c.err), std::string::npos) << how << run.err;
  }
}

std::string Described(const std::string& program, const std::vector<std::string>& args) {
  std::string text = program;
  for (const std::string& a : args) text += " '" + a + "'";
  return text + "\n";
}

TEST(JobCommandLine, HelpVersionAndUsageErrorsTouchNothing) {
  const std::string version = "newsbrief " NEWSBRIEF_VERSION "\n";
  const std::vector<Case> cases = {
      {{"--help"}, 0, "usage: newsbrief [--check | --dry-run | --help | --version]\n", true, ""},
      {{"--version"}, 0, version, false, ""},
      {{"--verbose"}, 2, "", false, "newsbrief: unknown argument '--verbose'\n"},
      {{"-h"}, 2, "", false, "unknown argument '-h'"},
      {{"run"}, 2, "", false, "unknown argument 'run'"},
      {{""}, 2, "", false, "unknown argument ''"},
      {{"--help", "--version"}, 2, "", false, "unexpected argument '--version'"},
      {{"--version", "x"}, 2, "", false, "unexpected argument 'x'"},
      {{"--check", "--dry-run"}, 2, "", false, "unexpected argument '--dry-run'"},
      {{"--dry-run", "--check"}, 2, "", false, "unexpected argument '--check'"},
      {{"--check", "--help"}, 2, "", false, "unexpected argument '--help'"},
      {{"--help", "--dry-run"}, 2, "", false, "unexpected argument '--dry-run'"},
      {{"--dry-run", "x"}, 2, "", false, "unexpected argument 'x'"},
      {{"--check=1"}, 2, "", false, "unknown argument '--check=1'"},
  };
  for (const Case& c : cases) {
    const std::string how = Described(JobProgram(), c.args);
    // Settings that would connect to a listener: nothing may arrive there.
    ConnectionCounter listener;
    ASSERT_NE(listener.port(), 0);
    ExpectOutcome(
        c, testsupport::RunProcess(JobProgram(), c.args, SettingsFor(listener.port()), seconds(20)),
        how);
    EXPECT_EQ(listener.Connections(), 0) << how;
    // Settings that a run would refuse at start-up: they are not even read.
    ExpectOutcome(c,
                  testsupport::RunProcess(JobProgram(), c.args,
                                          {{"PATH", "/usr/bin:/bin"}, {"NEWSBRIEF_DB_PORT", "x"}},
                                          seconds(20)),
                  how);
  }
}

// The same listener and settings without arguments: the job runs, so the
// listener does see it (and the settings are read).
TEST(JobCommandLine, WithoutArgumentsTheJobRuns) {
  ConnectionCounter listener;
  ASSERT_NE(listener.port(), 0);
  testsupport::ProcessResult run =
      testsupport::RunProcess(JobProgram(), {}, SettingsFor(listener.port()), seconds(60));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 2) << run.out << run.err;
  EXPECT_NE(run.err.find("panic: "), std::string::npos) << run.err;
  EXPECT_GE(listener.Connections(), 1);

  run = testsupport::RunProcess(
      JobProgram(), {}, {{"PATH", "/usr/bin:/bin"}, {"NEWSBRIEF_DB_PORT", "x"}}, seconds(20));
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_NE(run.err.find("panic: NEWSBRIEF_DB_PORT=\"x\""), std::string::npos) << run.err;
}

TEST(TextCommandLine, OptionsFilesAndStandardInput) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("newsbrief-text-cli-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string dashed = (folder / "-page.html").string();
  std::ofstream(dashed) << "<html><body><p>dashed page</p><script>x()</script></body></html>";
  const std::string markup = (folder / "markup.txt").string();
  std::ofstream(markup) << "<p>a<b>c</b></p>\r\n\xD6\xD0";

  const std::string version = "newsbrief-text " NEWSBRIEF_VERSION "\n";
  const std::vector<Case> cases = {
      {{"--help"}, 0, "usage: newsbrief-text ", true, ""},
      {{"--version"}, 0, version, false, ""},
      {{"-"}, 0, "", false, ""},  // standard input, empty here
      {{}, 0, "", false, ""},
      {{dashed}, 0, "dashed page", false, ""},
      {{"--", dashed}, 0, "dashed page", false, ""},
      // The Content-Type the page came with: its charset, and plain text.
      {{"--content-type", "text/html; charset=gbk", markup}, 0, "ac\n中", false, ""},
      {{"--content-type", "text/plain; charset=gbk", markup}, 0, "<p>a<b>c</b></p>\n中", false, ""},
      {{"--content-type=text/plain; charset=gbk", "--body", markup},
       0,
       "<p>a<b>c</b></p>\n中",
       false,
       ""},
      {{"--content-type", "text/plain", "--content-type", "text/html; charset=gbk", markup},
       0,
       "ac\n中",
       false,
       ""},
      {{"--content-type"},
       2,
       "",
       false,
       "newsbrief-text: option requires a value '--content-type'\n"},
      {{"--content-typo=x", markup}, 2, "", false, "unknown option '--content-typo=x'"},
      {{"-x"}, 2, "", false, "newsbrief-text: unknown option '-x'\n"},
      {{"--help", "page.html"}, 2, "", false, "unexpected argument 'page.html'"},
      {{dashed, dashed}, 2, "", false, "unexpected argument"},
      {{(folder / "missing.html").string()}, 1, "", false, "missing.html: No such file"},
  };
  for (const Case& c : cases) {
    ExpectOutcome(
        c, testsupport::RunProcess(TextProgram(), c.args, {{"PATH", "/usr/bin:/bin"}}, seconds(20)),
        Described(TextProgram(), c.args));
  }
  std::filesystem::remove_all(folder);
}

// The mode follows NEWSBRIEF_PAGE_TEXT_MODE, as the job does; --article and
// --body choose one whatever it says.
TEST(TextCommandLine, ModeFromTheSettingOrTheOptions) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("newsbrief-text-mode-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string page = (folder / "page.html").string();
  // Four paragraphs, each its own: an article gives a repeated one once.
  std::string paragraphs[4];
  for (int i = 0; i < 4; ++i) {
    paragraphs[i] = "Paragraph " + std::to_string(i + 1) +
                    " of the article, long enough to read as prose, with a comma, and a full stop.";
  }
  std::string article =
      paragraphs[0] + "\n" + paragraphs[1] + "\n" + paragraphs[2] + "\n" + paragraphs[3];
  std::ofstream(page) << "<body><nav><a href=/>Home</a> <a href=/x>News</a></nav><article><p>"
                      << paragraphs[0] << "</p><p>" << paragraphs[1] << "<p>" << paragraphs[2]
                      << "<p>" << paragraphs[3] << "</article></body>";
  const std::string body =
      "Home News" + paragraphs[0] + paragraphs[1] + paragraphs[2] + paragraphs[3];
  struct ModeCase {
    const char* setting;  // nullptr: unset
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<ModeCase> cases = {
      {nullptr, {page}, 0, body, ""},
      {"", {page}, 0, body, ""},
      {"body", {page}, 0, body, ""},
      {"article", {page}, 0, article, ""},
      {"article", {"--body", page}, 0, body, ""},
      {"body", {"--article", page}, 0, article, ""},
      {nullptr, {"--article", "--", page}, 0, article, ""},
      {"Body", {page}, 2, "", "newsbrief-text: NEWSBRIEF_PAGE_TEXT_MODE=\"Body\": neither"},
      {"headline", {"--article", page}, 0, article, ""},
  };
  for (const ModeCase& c : cases) {
    std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
    if (c.setting != nullptr) env["NEWSBRIEF_PAGE_TEXT_MODE"] = c.setting;
    const std::string how = std::string("NEWSBRIEF_PAGE_TEXT_MODE=") +
                            (c.setting ? c.setting : "(unset)") + " " +
                            Described(TextProgram(), c.args);
    testsupport::ProcessResult run =
        testsupport::RunProcess(TextProgram(), c.args, env, seconds(20));
    EXPECT_EQ(run.exit_status, c.status) << how << run.err;
    EXPECT_EQ(run.out, c.out) << how;
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "") << how;
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << how << run.err;
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace e2e
