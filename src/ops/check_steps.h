// The checks that --check runs, as a table: each a name and a function, run
// in order on what the earlier ones found (the database connection).
#ifndef NEWSBRIEF_OPS_CHECK_STEPS_H_
#define NEWSBRIEF_OPS_CHECK_STEPS_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "db/connection.h"

namespace ops {

struct CheckOutcome {
  enum class Verdict { kOk, kFail, kNotChecked };
  Verdict verdict = Verdict::kOk;
  std::string text;  // the detail, the cause or why it was not checked

  static CheckOutcome Ok(std::string detail) { return {Verdict::kOk, std::move(detail)}; }
  static CheckOutcome Fail(std::string cause) { return {Verdict::kFail, std::move(cause)}; }
  static CheckOutcome NotChecked(std::string why) { return {Verdict::kNotChecked, std::move(why)}; }
};

// What the checks share: the settings, and the database connection once the
// database check has made one.
struct CheckState {
  const Settings& settings;
  std::unique_ptr<db::Connection> connection;
};

struct CheckStep {
  std::string_view name;
  std::function<CheckOutcome(CheckState&)> run;
};

// The checks for `settings`, in the order they run.
std::vector<CheckStep> CheckSteps(const Settings& settings);

// The line a check prints, with its LF.
std::string CheckLine(std::string_view name, const CheckOutcome& outcome);

// Each check on its own, for the table and its tests.
CheckOutcome CheckSettings(CheckState& state);
CheckOutcome CheckDatabase(CheckState& state);
CheckOutcome CheckTable(CheckState& state);
CheckOutcome CheckPrivileges(CheckState& state);
CheckOutcome CheckChatService(CheckState& state);

}  // namespace ops

#endif  // NEWSBRIEF_OPS_CHECK_STEPS_H_
