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

// The most of a text value a logged statement shows.
inline constexpr size_t kShownValueBytes = 1024;

// The statement as the log shows it: each "?" in turn replaced by its value,
// an integer in decimal, a text in single quotes (quotes inside doubled). A
// "?" with no value left stays as it is. A text longer than kShownValueBytes
// shows its start, cut at a character boundary, then "…" inside the quotes
// and its full length after them: 'lorem ipsum…' (60000000 bytes).
//
// Nothing of a value reaches the terminal or journal raw: C0 controls (line
// feed included), DEL, the C1 controls U+0080 to U+009F and bytes that are
// not well-formed UTF-8 are written as \xHH, one per byte. Backslashes are
// not doubled, so "\x1b" may also be those four characters themselves.
std::string ShowStatement(std::string_view sql, std::span<const Value> values);

// An error's text as the log shows it: escaped as the values are, not cut.
std::string ShowText(std::string_view text);

}  // namespace db

#endif  // NEWSBRIEF_DB_CONSOLE_LOG_H_
