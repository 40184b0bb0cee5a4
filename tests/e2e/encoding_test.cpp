// build/newsbrief on pages in legacy encodings: a Chinese site that serves
// GBK gets its article summarized and stored as UTF-8, whether the charset
// comes in the Content-Type field, in a meta element (one past the first
// kilobyte too, under a header that says UTF-8) or nowhere at all; a UTF-8
// page that declares GBK is taken as it is. A page served as text/plain is
// stored as its text, markup and all; a GBK page that opens with a long
// script is still detected; a UTF-16 page without a byte-order mark is read
// as UTF-16. newsbrief-text, given the page and its Content-Type, prints
// what was stored.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "e2e/job_fixture.h"
#include "support/encode.h"

namespace e2e {
namespace {

using testsupport::Encode;

// An article of well over 300 bytes, in characters that GBK has.
std::string Article(const std::string& tag) {
  std::string text = tag + "：";
  while (text.size() < 400) text += "新华社北京电，今日天气晴朗，市民纷纷外出游玩。";
  return text;
}

std::string Page(const std::string& head, const std::string& article) {
  return "<!DOCTYPE html><html><head>" + head + "<title>标题</title></head><body><p>" + article +
         "</p><script>var a = 1;</script></body></html>";
}

testsupport::HttpReply Reply(std::string body, std::string content_type) {
  testsupport::HttpReply reply;
  reply.headers = {{"Content-Type", std::move(content_type)}};
  reply.body = std::move(body);
  return reply;
}

TEST_F(JobTest, PagesInGbkAreSummarizedAndStoredAsUtf8) {
  testsupport::HttpServer site([](const testsupport::HttpRequest& request) {
    if (request.target == "/header") {
      return Reply(Encode(Page("", Article("header")), "GBK"), "text/html; charset=GBK");
    }
    if (request.target == "/meta") {
      return Reply(Encode(Page("<meta charset=\"gb2312\">", Article("meta")), "GBK"), "text/html");
    }
    if (request.target == "/utf8") {
      return Reply(Page("<meta charset=gbk>", Article("utf8")), "text/html; charset=gbk");
    }
    if (request.target == "/none")
      return Reply(Encode(Page("", Article("none")), "GBK"), "text/html");
    if (request.target == "/late") {
      const std::string head = "<style>" + std::string(1100, ' ') + "</style><meta charset=gbk>";
      return Reply(Encode(Page(head, Article("late")), "GBK"), "text/html; charset=utf-8");
    }
    return testsupport::HttpReply::Text(404, "");
  });
  std::mutex mutex;
  std::vector<std::string> asked;
  answer_ = [&](const std::string& article) {
    std::lock_guard<std::mutex> lock(mutex);
    asked.push_back(article);
    return ChatReply("概要：" + article.substr(0, article.find("：")));
  };
  Insert(1, site.Url("/header"), "Pending", "");
  Insert(2, site.Url("/meta"), "Pending", "");
  Insert(3, site.Url("/utf8"), "Pending", "");
  Insert(4, site.Url("/none"), "Pending", "");
  Insert(5, site.Url("/late"), "Pending", "");

  const testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(WithoutSlowEntries(run.out),
            "finish 1 概要：header Activated\n"
            "finish 2 概要：meta Activated\n"
            "finish 3 概要：utf8 Activated\n"
            "finish 4 概要：none Activated\n"
            "finish 5 概要：late Activated\n");
  EXPECT_EQ(asked, (std::vector<std::string>{Article("header"), Article("meta"), Article("utf8"),
                                             Article("none"), Article("late")}));
  for (const auto& [id, tag] : {std::pair<int64_t, std::string>{1, "header"},
                                {2, "meta"},
                                {3, "utf8"},
                                {4, "none"},
                                {5, "late"}}) {
    const Row row = RowOf(id);
    EXPECT_EQ(row.status, "Activated") << tag;
    EXPECT_EQ(row.content, Article(tag)) << tag;
    EXPECT_EQ(row.brief, "概要：" + tag) << tag;
  }
}

TEST_F(JobTest, PlainTextLongScriptsAndUtf16AreStoredAsTheirText) {
  std::string english = "The council met on Monday.";
  while (english.size() < 400) english += " It agreed to extend the night bus service.";
  const std::string plain_first = "Plain: a<b and x>y, and <script>kept()</script> &amp; too.";
  std::string script = "<script>";
  while (script.size() < (70 << 10)) script += "var counter = counter + 1; // tick\n";
  script += "</script>";
  struct Served {
    std::string type, body, want;
  };
  const std::map<std::string, Served> pages = {
      {"/plain",
       {"text/plain", plain_first + "\r\n\r\n  " + english + "\r", plain_first + "\n" + english}},
      {"/plain-gbk",
       {"text/plain; charset=GBK", Encode("<meta charset=big5>\r" + Article("plain"), "GBK"),
        "<meta charset=big5>\n" + Article("plain")}},
      {"/script-first",
       {"text/html", Encode(Page(script, Article("script")), "GBK"), Article("script")}},
      // ASCII in UTF-16: valid UTF-8 too.
      {"/utf16",
       {"text/html; charset=utf-16le",
        Encode("<html><head><title>News</title></head><body><p>" + english + "</p></body></html>",
               "UTF-16LE"),
        english}},
  };
  testsupport::HttpServer site([&](const testsupport::HttpRequest& request) {
    const auto page = pages.find(request.target);
    if (page == pages.end()) return testsupport::HttpReply::Text(404, "");
    return Reply(page->second.body, page->second.type);
  });
  answer_ = [](const std::string&) { return ChatReply("概要"); };
  int64_t id = 0;
  for (const auto& [path, served] : pages) Insert(++id, site.Url(path), "Pending", "");

  const testsupport::ProcessResult run = Run();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("newsbrief-e2e-encoding-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  id = 0;
  for (const auto& [path, served] : pages) {
    const Row row = RowOf(++id);
    EXPECT_EQ(row.status, "Activated") << path;
    // Compared whole, but not printed: the script is long.
    EXPECT_TRUE(row.content == served.want) << path << ": " << row.content.substr(0, 200);
    const std::string file = (folder / path.substr(1)).string();
    std::ofstream(file, std::ios::binary) << served.body;
    const testsupport::ProcessResult text =
        testsupport::RunProcess(TextProgram(), {"--content-type", served.type, file},
                                {{"PATH", "/usr/bin:/bin"}}, std::chrono::seconds(20));
    EXPECT_EQ(text.exit_status, 0) << path << text.err;
    EXPECT_TRUE(text.out == row.content) << path << ": " << text.out.substr(0, 200);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace e2e
