// The job's settings, read once from the environment at start-up: each
// piece's own settings, handed to it as they are.
#ifndef NEWSBRIEF_CONFIG_SETTINGS_H_
#define NEWSBRIEF_CONFIG_SETTINGS_H_

#include <optional>
#include <string>

#include "base/error.h"
#include "brief/quorbel.h"
#include "config/setting_values.h"
#include "db/db.h"
#include "net/proxy.h"
#include "page_text/page_text.h"
#include "pass/pass.h"

struct Settings {
  db::ConnectionSettings database;
  ChatSettings chat;
  PageTextSettings page_text;
  // The pass's bounds and counts; its retry waits and jitter seed are the
  // program's to choose, not settings.
  PassSettings pass;
  // The proxy variables (HTTP_PROXY, https_proxy, NO_PROXY, ...) as read at
  // start-up, for net::UseProxyEnvironment().
  net::Environment proxy_environment;
  // NEWSBRIEF_SHARED_QUEUE=1: several instances may run on one table at once.
  bool shared_queue = false;
  // Where a run leaves its metrics (ops::WriteRunMetrics); none when unset.
  std::optional<std::string> metrics_file;
};

// Reads every variable of the settings table (config/setting_table.h), in
// its order. A variable that is unset or empty takes its default; the first
// value that cannot be used is an error naming the variable (never quoting
// a secret).
base::Result<Settings> ReadSettings(const EnvironmentLookup& lookup);

#endif  // NEWSBRIEF_CONFIG_SETTINGS_H_
