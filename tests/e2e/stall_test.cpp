// A site that accepts the connection and never answers must not hold the
// run: the fetch gives up at its bound and the next record goes ahead.
#include "e2e/job_fixture.h"

namespace e2e {
namespace {

TEST_F(JobTest, StallingSiteIsGivenUpAtTheFetchBound) {
  Insert(1, SiteUrl("/stall"), "Pending", "");
  Insert(2, "", "Pending", LongText("after"));
  testsupport::ProcessResult run = Run({}, std::chrono::seconds(240));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 0);
  std::string out = WithoutSlowEntries(run.out);
  EXPECT_EQ(out.rfind("get Html false Get \"" + SiteUrl("/stall") + "\": ", 0), 0u) << out;
  EXPECT_NE(out.find("\nfinish 1  Deactivated\nfinish 2 brief of"), std::string::npos) << out;
  EXPECT_LT(run.elapsed, std::chrono::seconds(150));
  EXPECT_EQ(RowOf(1).status, "Deactivated");
  EXPECT_EQ(RowOf(2).status, "Activated");
}

// With records in flight, the stalled page holds back only its own record:
// the others are done meanwhile and follow it in order once it is given up.
TEST_F(JobTest, StallingSiteHoldsOnlyItsRecordWhenOthersAreInFlight) {
  Insert(1, SiteUrl("/stall"), "Pending", "");
  for (int id = 2; id <= 9; ++id) Insert(id, SiteUrl("/long/" + Tag("p", id)), "Pending", "");
  testsupport::ProcessResult run = Run({{"NEWSBRIEF_CONCURRENCY", "8"}}, std::chrono::seconds(240));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 0);
  std::string expected = "finish 1  Deactivated\n";
  for (int id = 2; id <= 9; ++id) {
    expected += "finish " + std::to_string(id) + " brief of " +
                std::to_string(LongText(Tag("p", id)).size()) + " bytes Activated\n";
  }
  std::string out = WithoutSlowEntries(run.out);
  EXPECT_EQ(out.rfind("get Html false Get \"" + SiteUrl("/stall") + "\": ", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.find('\n') + 1), expected);
  EXPECT_LT(run.elapsed, std::chrono::seconds(150));
  // Each of the others was asked for once, none held up by the stall.
  EXPECT_EQ(chat_requests_.load(), 8);
  for (int id = 2; id <= 9; ++id) EXPECT_EQ(RowOf(id).status, "Activated") << id;
}

}  // namespace
}  // namespace e2e
