// The job's settings, read once from the environment at start-up.
#ifndef NEWSBRIEF_CONFIG_SETTINGS_H_
#define NEWSBRIEF_CONFIG_SETTINGS_H_

#include <cstdint>
#include <functional>

#include "base/child_task.h"
#include "base/error.h"
#include "brief/quorbel.h"
#include "config/setting_values.h"
#include "db/db.h"
#include "net/proxy.h"
#include "page_text/page_text_mode.h"

struct Settings {
  db::ConnectionSettings database;
  ChatSettings chat;
  // Records in progress at once (NEWSBRIEF_CONCURRENCY), 1 to 64.
  int concurrency = 1;
  // What one page's text extraction may take in its child process.
  base::ChildLimits page_text;
  // Times a page fetch that failed in a way that may pass is tried again
  // (NEWSBRIEF_FETCH_RETRIES), 0 to kMaxFetchRetries.
  int fetch_retries = 0;
  // Which text of a page is stored and sent (NEWSBRIEF_PAGE_TEXT_MODE).
  PageTextMode page_text_mode = PageTextMode::kBody;
  // NEWSBRIEF_TRACE=1: each record's change of step on standard error.
  bool trace = false;
  // The proxy variables (HTTP_PROXY, https_proxy, NO_PROXY, ...) as read at
  // start-up, for net::UseProxyEnvironment().
  net::Environment proxy_environment;
  // NEWSBRIEF_SHARED_QUEUE=1: several instances may run on one table at once.
  bool shared_queue = false;
};

// The most NEWSBRIEF_CHAT_RETRIES may ask for: with the waits between them
// (at most 60 s each) a record's retries stay within minutes, not hours.
inline constexpr int kMaxChatRetries = 10;
// The same for NEWSBRIEF_FETCH_RETRIES; all tries of a page end within 300 s.
inline constexpr int kMaxFetchRetries = 10;

// The range of NEWSBRIEF_CHAT_MAX_INPUT_BYTES besides 0 (no bound): below a
// kilobyte no article is worth a brief, and a gigabyte is past any model.
inline constexpr uint64_t kMinChatInputBytes = 1000;
inline constexpr uint64_t kMaxChatInputBytes = uint64_t{1} << 30;

// Reads NEWSBRIEF_DB_HOST, NEWSBRIEF_DB_PORT, NEWSBRIEF_DB_USER,
// NEWSBRIEF_DB_PASSWORD, NEWSBRIEF_DB_NAME, NEWSBRIEF_DB_CHARSET,
// OPENAI_API_KEY, OPENAI_BASE_URL, NEWSBRIEF_CHAT_MODEL (trimmed of spaces
// and tabs), NEWSBRIEF_CHAT_RETRIES (0 to kMaxChatRetries),
// NEWSBRIEF_CHAT_MAX_INPUT_BYTES (0, or kMinChatInputBytes to
// kMaxChatInputBytes),
// NEWSBRIEF_PAGE_TEXT_MEMORY_MIB, NEWSBRIEF_PAGE_TEXT_CPU_SECONDS,
// NEWSBRIEF_PAGE_TEXT_WALL_SECONDS, NEWSBRIEF_PAGE_TEXT_MODE, NEWSBRIEF_CONCURRENCY,
// NEWSBRIEF_SHARED_QUEUE (0 or 1), NEWSBRIEF_FETCH_RETRIES (0 to
// kMaxFetchRetries) and the proxy variables (net::CheckProxyEnvironment).
// OPENAI_BASE_URL is refused with an "@" after its host (a password to
// percent-encode), a query or a fragment. A variable that is unset or empty
// takes its default; a value that cannot be used is an error naming the
// variable (never quoting a secret).
base::Result<Settings> ReadSettings(const EnvironmentLookup& lookup);

// Reads NEWSBRIEF_PAGE_TEXT_MODE alone ("body" when unset or empty), for
// newsbrief-text, which follows the job's choice.
base::Result<PageTextMode> ReadPageTextMode(const EnvironmentLookup& lookup);

#endif  // NEWSBRIEF_CONFIG_SETTINGS_H_
