// build/newsbrief with page text limits lowered: a page whose extraction
// goes over them costs only its own record, and the run goes on.
#include "e2e/job_fixture.h"

namespace e2e {
namespace {

// A page of a few MB whose tree needs far more than 8 MiB: half a million
// elements, none of them closed.
std::string DeepPage() {
  std::string page = "<html><body>";
  for (int i = 0; i < 500000; ++i) page += "<div><b>";
  return page + "deep text";
}

class PageTextLimitsTest : public JobTest {
 protected:
  static void SetUpTestSuite() {
    JobTest::SetUpTestSuite();
    pages_ = new testsupport::HttpServer([](const testsupport::HttpRequest& request) {
      if (request.target == "/deep") return testsupport::HttpReply::Text(200, DeepPage());
      return testsupport::HttpReply::Text(200, "<p>" + LongText("fine") + "</p>");
    });
  }
  static testsupport::HttpServer* pages_;
};

testsupport::HttpServer* PageTextLimitsTest::pages_ = nullptr;

TEST_F(PageTextLimitsTest, PageOverTheMemoryLimitIsSkippedAndTheRunGoesOn) {
  Insert(1, pages_->Url("/deep"), "Pending", "as read", std::string("old"));
  Insert(2, pages_->Url("/fine"), "Pending", "");
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_PAGE_TEXT_MEMORY_MIB", "8"}});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(WithoutSlowEntries(run.out), "skip 1\nfinish 1  Deactivated\nfinish 2 brief of " +
                                             std::to_string(LongText("fine").size()) +
                                             " bytes Activated\n");
  EXPECT_EQ(WithoutSummary(run.err),
            "newsbrief: record 1: page text failed: over its memory limit of 8 MiB\n");

  Row deep = RowOf(1);
  EXPECT_EQ(deep.status, "Deactivated");
  EXPECT_EQ(deep.content, "as read");
  EXPECT_EQ(deep.brief, "");
  EXPECT_EQ(RowOf(2).status, "Activated");

  // With the default limits the same page is an ordinary one.
  ASSERT_EQ(db_->Execute("UPDATE rental.t_news SET status = 'Pending' WHERE id = 1"), "");
  testsupport::ProcessResult again = Run();
  EXPECT_EQ(WithoutSummary(again.err), "");
  EXPECT_EQ(RowOf(1).content, "deep text");
}

TEST_F(PageTextLimitsTest, UnusableLimitStopsTheStart) {
  Insert(1, pages_->Url("/fine"), "Pending", "");
  for (const char* name : {"NEWSBRIEF_PAGE_TEXT_MEMORY_MIB", "NEWSBRIEF_PAGE_TEXT_CPU_SECONDS",
                           "NEWSBRIEF_PAGE_TEXT_WALL_SECONDS"}) {
    SCOPED_TRACE(name);
    testsupport::ProcessResult run = Run({{name, "0"}});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("panic: " + std::string(name) + "=\"0\": not a whole number", 0), 0u)
        << run.err;
  }
  EXPECT_EQ(RowOf(1).status, "Pending");
}

}  // namespace
}  // namespace e2e
