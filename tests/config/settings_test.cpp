#include "config/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "config/setting_table.h"

namespace {

base::Result<Settings> Read(const std::map<std::string, std::string>& env) {
  return ReadSettings([&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(SettingsTest, Defaults) {
  auto settings = Read({});
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->database.host, "127.0.0.1");
  EXPECT_EQ(settings->database.port, 3306);
  EXPECT_EQ(settings->database.user, "root");
  EXPECT_EQ(settings->database.password, "");
  EXPECT_EQ(settings->database.database, "rental");
  EXPECT_EQ(settings->database.charset, "utf8mb4,utf8");
  EXPECT_EQ(settings->chat.api_key, "");
  EXPECT_EQ(settings->chat.base_url, "https://api.openai.com/v1");
  EXPECT_EQ(settings->chat.model, "gpt-3.5-turbo");
  EXPECT_EQ(settings->pass.chat_retries, 0);
  EXPECT_EQ(settings->chat.max_input_bytes, 0u);
  EXPECT_EQ(settings->pass.fetch_retries, 0);
}

TEST(SettingsTest, ReadsEveryVariable) {
  auto settings = Read({{"NEWSBRIEF_DB_HOST", "db.internal"},
                        {"NEWSBRIEF_DB_PORT", "13306"},
                        {"NEWSBRIEF_DB_USER", "brief"},
                        {"NEWSBRIEF_DB_PASSWORD", "s3cret"},
                        {"NEWSBRIEF_DB_NAME", "news"},
                        {"NEWSBRIEF_DB_CHARSET", "utf8"},
                        {"OPENAI_API_KEY", "sk-test"},
                        {"OPENAI_BASE_URL", "http://127.0.0.1:8080/v1"},
                        {"NEWSBRIEF_CHAT_MODEL", " gpt-4o-mini\t"},
                        {"NEWSBRIEF_CHAT_RETRIES", "10"},
                        {"NEWSBRIEF_CHAT_MAX_INPUT_BYTES", "30000"},
                        {"NEWSBRIEF_FETCH_RETRIES", "2"}});
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->database.host, "db.internal");
  EXPECT_EQ(settings->database.port, 13306);
  EXPECT_EQ(settings->database.user, "brief");
  EXPECT_EQ(settings->database.password, "s3cret");
  EXPECT_EQ(settings->database.database, "news");
  EXPECT_EQ(settings->database.charset, "utf8");
  EXPECT_EQ(settings->chat.api_key, "sk-test");
  EXPECT_EQ(settings->chat.base_url, "http://127.0.0.1:8080/v1");
  EXPECT_EQ(settings->chat.model, "gpt-4o-mini");
  EXPECT_EQ(settings->pass.chat_retries, 10);
  EXPECT_EQ(settings->chat.max_input_bytes, 30000u);
  EXPECT_EQ(settings->pass.fetch_retries, 2);
}

TEST(SettingsTest, UnusableValuesAreErrorsNamingTheVariable) {
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"NEWSBRIEF_DB_PORT", "0"},
      {"NEWSBRIEF_DB_PORT", "65536"},
      {"NEWSBRIEF_DB_PORT", "33o6"},
      {"NEWSBRIEF_DB_PORT", "-1"},
      {"NEWSBRIEF_DB_PORT", " 3306"},
      {"NEWSBRIEF_DB_HOST", "a b"},
      {"NEWSBRIEF_DB_CHARSET", "utf8;DROP"},
      {"OPENAI_BASE_URL", "api.openai.com/v1"},
      {"OPENAI_BASE_URL", "http://127.0.0.1:99999/v1"},
      {"NEWSBRIEF_PAGE_TEXT_MEMORY_MIB", "0"},
      {"NEWSBRIEF_PAGE_TEXT_MEMORY_MIB", "1048577"},
      {"NEWSBRIEF_PAGE_TEXT_MEMORY_MIB", "1.5"},
      {"NEWSBRIEF_PAGE_TEXT_MEMORY_MIB", "1G"},
      {"NEWSBRIEF_PAGE_TEXT_CPU_SECONDS", "0"},
      {"NEWSBRIEF_PAGE_TEXT_CPU_SECONDS", "3601"},
      {"NEWSBRIEF_PAGE_TEXT_CPU_SECONDS", "-5"},
      {"NEWSBRIEF_PAGE_TEXT_WALL_SECONDS", "0"},
      {"NEWSBRIEF_PAGE_TEXT_WALL_SECONDS", "18446744073709551617"},
      {"NEWSBRIEF_CHAT_MODEL", "  \t "},
      {"NEWSBRIEF_CHAT_MODEL", "gpt-4o\nmini"},
      {"NEWSBRIEF_CHAT_RETRIES", "11"},
      {"NEWSBRIEF_CHAT_RETRIES", "-1"},
      {"NEWSBRIEF_CHAT_RETRIES", "2.0"},
      {"NEWSBRIEF_CHAT_RETRIES", "+2"},
      {"NEWSBRIEF_CHAT_RETRIES", "two"},
      {"NEWSBRIEF_CHAT_MAX_INPUT_BYTES", "1"},
      {"NEWSBRIEF_CHAT_MAX_INPUT_BYTES", "999"},
      {"NEWSBRIEF_CHAT_MAX_INPUT_BYTES", "1073741825"},
      {"NEWSBRIEF_CHAT_MAX_INPUT_BYTES", "-0"},
      {"NEWSBRIEF_CHAT_MAX_INPUT_BYTES", "16k"},
      {"NEWSBRIEF_FETCH_RETRIES", "11"},
      {"NEWSBRIEF_FETCH_RETRIES", "-1"},
      {"NEWSBRIEF_FETCH_RETRIES", "1e1"},
      {"NEWSBRIEF_PAGE_TEXT_MODE", "Article"},
      {"NEWSBRIEF_PAGE_TEXT_MODE", " body"},
      {"NEWSBRIEF_PAGE_TEXT_MODE", "readability"},
  };
  for (const auto& [name, value] : bad) {
    auto settings = Read({{name, value}});
    ASSERT_FALSE(settings) << name << "=" << value;
    EXPECT_NE(settings.error().text.find(name), std::string::npos) << settings.error().text;
  }
}

TEST(SettingsTest, PageTextLimits) {
  struct Case {
    std::map<std::string, std::string> env;
    size_t memory_mib;
    int64_t cpu_seconds, wall_seconds;
  };
  const std::vector<Case> cases = {
      {{}, 1024, 20, 60},
      {{{"NEWSBRIEF_PAGE_TEXT_MEMORY_MIB", "16"}, {"NEWSBRIEF_PAGE_TEXT_CPU_SECONDS", "2"}},
       16,
       2,
       6},
      {{{"NEWSBRIEF_PAGE_TEXT_CPU_SECONDS", "30"}, {"NEWSBRIEF_PAGE_TEXT_WALL_SECONDS", "45"}},
       1024,
       30,
       45},
  };
  for (const Case& c : cases) {
    auto settings = Read(c.env);
    ASSERT_TRUE(settings) << settings.error().text;
    EXPECT_EQ(settings->page_text.limits.memory_bytes, c.memory_mib << 20);
    EXPECT_EQ(settings->page_text.limits.cpu.count(), c.cpu_seconds);
    EXPECT_EQ(settings->page_text.limits.wall, std::chrono::seconds(c.wall_seconds));
    EXPECT_EQ(settings->page_text.limits.max_output_bytes, size_t{64} << 20);
  }
}

TEST(SettingsTest, PageTextModeIsBodyUnlessArticleIsAskedFor) {
  const std::pair<std::map<std::string, std::string>, PageTextMode> cases[] = {
      {{}, PageTextMode::kBody},
      {{{"NEWSBRIEF_PAGE_TEXT_MODE", ""}}, PageTextMode::kBody},
      {{{"NEWSBRIEF_PAGE_TEXT_MODE", "body"}}, PageTextMode::kBody},
      {{{"NEWSBRIEF_PAGE_TEXT_MODE", "article"}}, PageTextMode::kArticle},
  };
  for (const auto& [env, mode] : cases) {
    auto settings = Read(env);
    ASSERT_TRUE(settings) << settings.error().text;
    EXPECT_EQ(settings->page_text.mode, mode);
  }
}

TEST(SettingsTest, ErrorsNeverShowThePasswordOfTheBaseUrl) {
  const std::pair<std::string, std::string> cases[] = {
      {"ftp://user:s3cr/et.pw@api.example/v1", "s3cr/et.pw"},
      {"user:s3cr?et#pw@api.example/v1", "s3cr?et#pw"},
      {"api.example:s3cr@et.pw@host/v1", "s3cr@et.pw"},
      {"http://user:s3cr\net.pw@api.example/v1", "s3cr\net.pw"},
  };
  for (const auto& [url, secret] : cases) {
    auto settings = Read({{"OPENAI_BASE_URL", url}});
    ASSERT_FALSE(settings) << url;
    const std::string& text = settings.error().text;
    EXPECT_NE(text.find("OPENAI_BASE_URL"), std::string::npos) << text;
    EXPECT_NE(text.find(":***@"), std::string::npos) << text;
    for (size_t i = 0; i + 4 <= secret.size(); ++i) {
      EXPECT_EQ(text.find(secret.substr(i, 4)), std::string::npos) << text;
    }
  }
}

// A base URL with an "@" after its host reads two ways (a password holding
// "/" unescaped would move the host); a query or fragment would end up
// before the request's path. Each stops the start with the reason, the
// would-be password hidden.
TEST(SettingsTest, BaseUrlWithAnAtAfterItsHostOrAQueryIsRefused) {
  struct Case {
    std::string url, reason, secret;
  };
  const Case cases[] = {
      {"http://bu:Ba@127.0.0.1:1/Tail9@127.0.0.1:2/v1", "percent-encode the password", "Tail9"},
      {"http://u:123/x@api.example/v1", "percent-encode the password", "123/x"},
      {"https://api.example/v1@x", "percent-encode the password", ""},
      {"https://api.example/v1?x=1", "a query (\"?...\") has no place in it", ""},
      {"https://api.example/v1#part", "a fragment (\"#...\") has no place in it", ""},
      {"https://u:p@api.example?v1", "a query", "u:p@"},
  };
  for (const Case& c : cases) {
    auto settings = Read({{"OPENAI_BASE_URL", c.url}});
    ASSERT_FALSE(settings) << c.url;
    const std::string& text = settings.error().text;
    EXPECT_EQ(text.rfind("OPENAI_BASE_URL=\"", 0), 0u) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    if (!c.secret.empty()) {
      EXPECT_EQ(text.find(c.secret), std::string::npos) << text;
    }
  }
  for (const char* url : {"https://u:p%2Fw%40x@api.example:8443/v1", "http://[::1]:8080/v1/"}) {
    auto settings = Read({{"OPENAI_BASE_URL", url}});
    ASSERT_TRUE(settings) << url << ": " << settings.error().text;
    EXPECT_EQ(settings->chat.base_url, url);
  }
}

// The proxy in effect for each scheme (upper case first, then lower case)
// is read at start-up, and one that no request could use stops the start,
// naming the variable, its password hidden.
TEST(SettingsTest, ProxyValuesThatCannotBeUsedStopTheStart) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string starts, secret;
  };
  const Case cases[] = {
      {{{"HTTP_PROXY", "http://pu:pw/x@proxy.corp:3128"}},
       "HTTP_PROXY: invalid proxy address \"http://pu:***@proxy.corp:3128\": the URL reads two "
       "ways; percent-encode the password",
       "pw/x"},
      {{{"https_proxy", "pu:pw?x@proxy.corp:3128"}},
       "https_proxy: invalid proxy address \"pu:***@proxy.corp:3128\": the URL reads two ways; "
       "percent-encode the password",
       "pw?x"},
      {{{"http_proxy", "proxy.corp:3128/@x"}},
       "http_proxy: invalid proxy address \"proxy.corp:***@x\": the URL reads two ways",
       "3128/"},
      {{{"HTTPS_PROXY", "http://proxy host:3128"}},
       "HTTPS_PROXY: invalid proxy address \"http://proxy host:3128\": ",
       ""},
      {{{"HTTP_PROXY", "u:s3cr@t@[::1:3128"}},
       "HTTP_PROXY: invalid proxy address \"u:***@[::1:3128\": ",
       "s3cr"},
  };
  for (const Case& c : cases) {
    auto settings = Read(c.env);
    ASSERT_FALSE(settings) << c.starts;
    const std::string& text = settings.error().text;
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    if (!c.secret.empty()) {
      EXPECT_EQ(text.find(c.secret), std::string::npos) << text;
    }
  }
  // A value not in effect (the upper-case one wins) is not read.
  auto shadowed =
      Read({{"HTTP_PROXY", "http://proxy.corp:3128"}, {"http_proxy", "http://u:p/x@other:1"}});
  ASSERT_TRUE(shadowed) << shadowed.error().text;
  EXPECT_EQ(shadowed->proxy_environment.at("HTTP_PROXY"), "http://proxy.corp:3128");
  auto usable = Read({{"HTTPS_PROXY", "socks5://u:p%2Fx@proxy.corp:1080"}, {"NO_PROXY", ".corp"}});
  ASSERT_TRUE(usable) << usable.error().text;
  EXPECT_EQ(usable->proxy_environment.at("NO_PROXY"), ".corp");
}

TEST(SettingsTest, ErrorsNeverShowTheKey) {
  auto settings = Read({{"OPENAI_API_KEY", "sk-secret\nvalue"}});
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error().text.find("sk-secret"), std::string::npos);
}

TEST(SettingsTest, ChatInputBoundIsZeroOrFromAKilobyteToAGibibyte) {
  for (const auto& [value, bytes] : std::vector<std::pair<std::string, size_t>>{
           {"", 0}, {"0", 0}, {"1000", 1000}, {"1073741824", size_t{1} << 30}}) {
    auto settings = Read({{"NEWSBRIEF_CHAT_MAX_INPUT_BYTES", value}});
    ASSERT_TRUE(settings) << value;
    EXPECT_EQ(settings->chat.max_input_bytes, bytes) << value;
  }
}

TEST(SettingsTest, ConcurrencyIsANumberFromOneToSixtyFour) {
  EXPECT_EQ(Read({})->pass.concurrency, 1);
  EXPECT_EQ(Read({{"NEWSBRIEF_CONCURRENCY", ""}})->pass.concurrency, 1);
  EXPECT_EQ(Read({{"NEWSBRIEF_CONCURRENCY", "1"}})->pass.concurrency, 1);
  EXPECT_EQ(Read({{"NEWSBRIEF_CONCURRENCY", "64"}})->pass.concurrency, 64);
  for (const char* bad : {"0", "65", "-4", "8 ", "eight", "4.5", "99999999999"}) {
    auto settings = Read({{"NEWSBRIEF_CONCURRENCY", bad}});
    ASSERT_FALSE(settings) << bad;
    EXPECT_NE(settings.error().text.find("NEWSBRIEF_CONCURRENCY"), std::string::npos);
  }
}

// The switches: off unless set to 1; anything but 0 and 1 is refused.
TEST(SettingsTest, SwitchesAreOnlyOnWithOne) {
  const std::pair<const char*, bool (*)(const Settings&)> switches[] = {
      {"NEWSBRIEF_TRACE", [](const Settings& s) { return s.pass.trace; }},
      {"NEWSBRIEF_SHARED_QUEUE", [](const Settings& s) { return s.shared_queue; }},
  };
  for (const auto& [name, on] : switches) {
    EXPECT_FALSE(on(Read({}).value())) << name;
    EXPECT_FALSE(on(Read({{name, ""}}).value())) << name;
    EXPECT_FALSE(on(Read({{name, "0"}}).value())) << name;
    EXPECT_TRUE(on(Read({{name, "1"}}).value())) << name;
    for (const char* bad : {"yes", "2", " 1"}) {
      auto settings = Read({{name, bad}});
      ASSERT_FALSE(settings) << name << "=" << bad;
      EXPECT_NE(settings.error().text.find(name), std::string::npos);
    }
  }
}

// The man page is the reference of the settings: each variable the job reads
// has its entry there, with its range and its default.
TEST(SettingsTest, TheManPageListsEveryVariableWithItsRangeAndDefault) {
  std::ifstream file(NEWSBRIEF_MAN_PAGE);
  ASSERT_TRUE(file) << NEWSBRIEF_MAN_PAGE;
  std::stringstream read;
  read << file.rdbuf();
  std::string page = read.str();
  for (size_t at = 0; (at = page.find("\\-", at)) != std::string::npos;) page.erase(at, 1);
  const size_t environment = page.find("\n.SH ENVIRONMENT\n");
  ASSERT_NE(environment, std::string::npos);
  const size_t end = page.find("\n.SH ", environment + 1);
  for (const SettingRow& row : SettingTable()) {
    SCOPED_TRACE(row.name);
    // A group (the proxy variables) has its paragraph after the list.
    if (row.read_group != nullptr) continue;
    const size_t entry = page.find("\n.TP\n.B " + std::string(row.name) + "\n", environment);
    ASSERT_LT(entry, end);
    const std::string text = page.substr(entry, page.find("\n.TP\n", entry + 1) - entry);
    if (row.store_number != nullptr) {
      const std::string range =
          std::to_string(row.range.low) + " to " + std::to_string(row.range.high);
      EXPECT_NE(text.find(range), std::string::npos) << text;
    }
    if (row.default_value != nullptr && *row.default_value != '\0') {
      const size_t said = text.find("Default:");
      ASSERT_NE(said, std::string::npos) << text;
      EXPECT_NE(text.find(row.default_value, said), std::string::npos) << text;
    }
  }
}

// NEWSBRIEF_METRICS_FILE names a .prom file in a folder the job can write.
TEST(SettingsTest, MetricsFilePathsRefusedAtStartUp) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("newsbrief-metrics-unit-" + std::to_string(::getpid()));
  fs::create_directories(folder / "taken.prom");
  struct Case {
    std::string value;
    std::string error;  // "" when accepted
  };
  const std::vector<Case> cases = {
      {"", ""},
      {(folder / "newsbrief.prom").string(), ""},
      {(folder / "newsbrief.txt").string(), "not a file name ending in .prom"},
      {(folder / "newsbrief.PROM").string(), "not a file name ending in .prom"},
      {(folder / ".prom").string(), "not a file name ending in .prom"},
      {(folder / ".hidden.prom").string(), ""},
      {(folder / "none" / "x.prom").string(), "its folder does not exist"},
      {(folder / "taken.prom" / "x.prom").string(), ""},
      {(folder / "taken.prom").string(), "not a regular file"},
  };
  for (const Case& c : cases) {
    auto settings = Read({{"NEWSBRIEF_METRICS_FILE", c.value}});
    if (c.error.empty()) {
      ASSERT_TRUE(settings) << c.value << ": " << settings.error().text;
      EXPECT_EQ(settings->metrics_file.value_or(""), c.value);
    } else {
      ASSERT_FALSE(settings) << c.value;
      EXPECT_EQ(
          settings.error().text.rfind("NEWSBRIEF_METRICS_FILE=\"" + c.value + "\": " + c.error, 0),
          0u)
          << settings.error().text;
    }
  }
  fs::remove_all(folder);
}

}  // namespace
