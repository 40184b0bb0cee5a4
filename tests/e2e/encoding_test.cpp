// build/newsbrief on pages in legacy encodings: a Chinese site that serves
// GBK gets its article summarized and stored as UTF-8, whether the charset
// comes in the Content-Type field, in a meta element (one past the first
// kilobyte too, under a header that says UTF-8) or nowhere at all; a UTF-8
// page that declares GBK is taken as it is.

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

}  // namespace
}  // namespace e2e
