// The database layer's console log, on standard output.
//
// Three kinds of entry, each written in one write call: a failed opening, a
// statement that failed, and one that succeeded but took more than 200 ms.
// Every entry starts with "\r\n" and the local date and time, and holds two
// lines with colour sequences (always on, whether or not the output is a
// terminal). The location is the source path and line of the caller the
// entry is attributed to; the statement is shown with its values in place.
#ifndef NEWSBRIEF_DB_CONSOLE_LOG_H_
#define NEWSBRIEF_DB_CONSOLE_LOG_H_

#include <chrono>
#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/sql_value.h"

namespace db {

inline constexpr std::chrono::milliseconds kSlowStatement{200};

void LogOpeningFailure(std::source_location where, const base::Error& error);

// A statement run for a pass, once it has ended.
struct FinishedStatement {
  std::source_location where;
  std::chrono::steady_clock::duration elapsed{};
  int64_t rows = 0;
  std::string_view sql;
  std::span<const Value> values;
};
// Writes the failure entry when `error` is set, else the slow-statement entry
// when the statement took longer than kSlowStatement, else nothing.
void LogStatement(const FinishedStatement& statement, const base::MaybeError& error);

// The statement as the log shows it: each "?" in turn replaced by its value,
// a text in single quotes (quotes inside doubled), an integer in decimal. A
// "?" with no value left stays as it is.
std::string ShowStatement(std::string_view sql, std::span<const Value> values);

}  // namespace db

#endif  // NEWSBRIEF_DB_CONSOLE_LOG_H_
