// The metrics file's rules that no run shows at once: what an old file gives
// back as the last success, and which paths are refused.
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

TEST(MetricsTest, PathsRefusedAtStartUp) {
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
    std::map<std::string, std::string> env = {{"NEWSBRIEF_METRICS_FILE", c.value}};
    auto lookup = [&env](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    };
    base::Result<std::optional<std::string>> path = ops::ReadMetricsFile(lookup);
    if (c.error.empty()) {
      ASSERT_TRUE(path) << c.value << ": " << path.error().text;
      EXPECT_EQ(path->value_or(""), c.value);
    } else {
      ASSERT_FALSE(path) << c.value;
      EXPECT_EQ(
          path.error().text.rfind("NEWSBRIEF_METRICS_FILE=\"" + c.value + "\": " + c.error, 0), 0u)
          << path.error().text;
    }
  }
  fs::remove_all(folder);
}

}  // namespace
