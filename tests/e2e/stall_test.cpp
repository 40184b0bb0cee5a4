// A site that accepts the connection and never answers must not hold the
// run: the fetch gives up at its bound and the next record goes ahead.
#include "e2e/job_fixture.h"

namespace e2e {
namespace {

TEST_F(JobTest, StallingSiteIsGivenUpAtTheFetchBound) {
  Insert(1, SiteUrl("/stall"), "Pending", "");
  Insert(2, "", "Pending", LongText("after"));
  testsupport::ProcessResult run = Run({}, std::chrono::seconds(240));
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  std::string out = WithoutSlowEntries(run.out);
  EXPECT_EQ(out.rfind("get Html false Get \"" + SiteUrl("/stall") + "\": ", 0), 0u) << out;
  EXPECT_NE(out.find("\nfinish 1  Deactivated\nfinish 2 brief of"), std::string::npos) << out;
  EXPECT_LT(run.elapsed, std::chrono::seconds(150));
  EXPECT_EQ(RowOf(1).status, "Deactivated");
  EXPECT_EQ(RowOf(2).status, "Activated");
}

}  // namespace
}  // namespace e2e
