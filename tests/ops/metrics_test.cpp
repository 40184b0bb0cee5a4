// The metrics file's rules that no run shows at once: what an old file gives
// back as the last success. (The paths refused at start-up are the settings
// test's.)
#include "ops/metrics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

TEST(MetricsTest, LastSuccessReadBackFromTheOldFile) {
  const std::string name = "newsbrief_last_success_timestamp_seconds";
  struct Case {
    std::string text;
    std::optional<double> last_success;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {name + " 1767225600.250\n", 1767225600.25},
      {"# HELP " + name + " x\n# TYPE " + name + " gauge\n" + name + " 42\n", 42},
      {"newsbrief_last_run_exit_status 2\n" + name + " 7", 7},  // no final line feed
      {name + "_other 5\n", std::nullopt},
      {name + "{a=\"b\"} 5\n", std::nullopt},
      {name + " 5 garbage\n", std::nullopt},
      {name + " \n", std::nullopt},
      {name + " -1\n", std::nullopt},
      {std::string("\0\xff\n", 3) + name + " 9\n", 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ops::LastSuccess(c.text), c.last_success) << c.text;
  }
}

TEST(MetricsTest, TheTextCarriesTheLastSuccessOnlyWhenThereIsOne) {
  ops::RunMetrics metrics;
  metrics.records = ops::NoRecords();
  metrics.exit_status = 2;
  const std::string without = ops::MetricsText(metrics, std::nullopt);
  EXPECT_EQ(without.find("newsbrief_last_success_timestamp_seconds"), std::string::npos);
  const std::string with = ops::MetricsText(metrics, 1767225600.0);
  EXPECT_EQ(ops::LastSuccess(with), 1767225600.0);
  EXPECT_NE(with.find("newsbrief_last_run_records{outcome=\"not_finished\"} 0\n"),
            std::string::npos);
}

}  // namespace
