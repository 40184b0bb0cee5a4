/*
 * Builds the console entries for failed openings and for failed or slow statements. LogStatement
 * picks the entry, Concat joins colours, location, time and text, and WriteEntry adds the date and
 * writes it all at once. Text from outside, whether an error or a bound value, goes through
 * AppendShown, which uses Utf8Length to pass well-formed characters and escape the rest. The
 * colour sequences are added around that text afterwards, so they are not escaped.
 */
#include "db/console_log.h"

#include <algorithm>
#include <cstdio>

#include "base/output.h"
#include "db/local_time.h"

namespace db {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kYellow = "\x1b[33m";
constexpr std::string_view kMagenta = "\x1b[35m";
constexpr std::string_view kBoldRed = "\x1b[31;1m";
constexpr std::string_view kBoldBlue = "\x1b[34;1m";
constexpr std::string_view kBoldMagenta = "\x1b[35;1m";

void WriteEntry(std::string message) {
  // The empty test must come first, as back() needs at least one character.
  if (message.empty() || message.back() != '\n') message += '\n';
  base::WriteStdout("\r\n" + LocalDateTime() + message);
}

std::string Location(std::source_location where) {
  std::string_view file = where.file_name();
  if (file.empty()) return "";
  return std::string(file) + ":" + std::to_string(where.line());
}

std::string Milliseconds(std::chrono::steady_clock::duration elapsed) {
  char text[48];
  // 1500 microseconds give "[1.500ms] ".
  std::snprintf(text, sizeof text, "[%.3fms] ",
                std::chrono::duration<double, std::milli>(elapsed).count());
  return text;
}

std::string Rows(int64_t rows) { return "[rows:" + std::to_string(rows) + "]"; }

template <typename... Parts>
std::string Concat(const Parts&... parts) {
  std::string out;
  (out.append(parts), ...);
  return out;
}

// The length of the well-formed UTF-8 sequence at the start of `text`
// (shortest form, no surrogates, at most U+10FFFF), 0 when there is none.
size_t Utf8Length(std::string_view text) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  // `text` must not be empty. AppendShown ensures this by calling only while bytes are left.
  const unsigned char lead = byte(0);
  size_t length;
  unsigned char low = 0x80, high = 0xbf;  // bounds of the second byte
  if (lead < 0x80) return 1;
  // 0xc0 and 0xc1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // After e0, a second byte below a0 would be an overlong form; after ed, one above 9f would be
    // a surrogate. So ed a0 80 yields 0 and its three bytes are escaped one by one.
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    // The same for four bytes: f0 below 90 is overlong, and f4 above 8f lies beyond U+10FFFF.
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  // The size is tested first, since byte(1) would otherwise read past the end. A sequence cut off
  // by the end of the text counts as malformed.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

void AppendEscaped(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  // The high half comes first: 0x1b becomes \x1b.
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// Appends the shown form of `text`, at most `limit` bytes of it, doubling
// the byte `doubled` ('\0' for none); returns how many bytes of `text` it
// covered.
size_t AppendShown(std::string& out, std::string_view text, size_t limit, char doubled) {
  size_t at = 0;
  while (at < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t length = Utf8Length(text.substr(at));
    // `limit` counts bytes of `text`, not of the output, where an escaped byte takes four. With a
    // limit of 1024, a three-byte character at 1023 would end at 1026, so the loop stops and 1023
    // is returned.
    if (at + std::max<size_t>(length, 1) > limit) break;
    if (length == 0) {
      AppendEscaped(out, lead);  // not UTF-8
      // Skips one byte only, so that a valid character right after a bad byte is still recognised.
      ++at;
    } else if (length == 1) {
      if (lead < 0x20 || lead == 0x7f) {
        AppendEscaped(out, lead);
      } else {
        // A `doubled` of '\0' never matches here, because a zero byte was escaped in the branch
        // above.
        if (lead == static_cast<unsigned char>(doubled)) out += doubled;
        out += static_cast<char>(lead);
      }
      ++at;
    } else {
      // U+0080 to U+009F are controls too (CSI among them).
      if (lead == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0) {
        AppendEscaped(out, lead);
        AppendEscaped(out, static_cast<unsigned char>(text[at + 1]));
      } else {
        out.append(text.substr(at, length));
      }
      at += length;
    }
  }
  return at;
}

}  // namespace

void LogOpeningFailure(std::source_location where, const base::Error& error) {
  WriteEntry(Concat(kMagenta, Location(where), "\n", kReset, kRed, "[error] ", kReset,
                    "failed to initialize database, got error ", ShowText(error.text)));
}

void LogStatement(const FinishedStatement& s, const base::MaybeError& error) {
  if (error) {
    // A server's message may quote parts of the values, so it is escaped too.
    WriteEntry(Concat(kBoldRed, Location(s.where), " ", kBoldMagenta, ShowText(error->text), "\n",
                      kReset, kYellow, Milliseconds(s.elapsed), kBoldBlue, Rows(s.rows), kReset,
                      " ", ShowStatement(s.sql, s.values)));
  } else if (s.elapsed > kSlowStatement) {
    WriteEntry(Concat(kGreen, Location(s.where), " ", kYellow,
                      "SLOW SQL >= ", std::to_string(kSlowStatement.count()), "ms\n", kReset,
                      kBoldRed, Milliseconds(s.elapsed), kYellow, Rows(s.rows), kMagenta, " ",
                      ShowStatement(s.sql, s.values), kReset));
  }
}

std::string ShowStatement(std::string_view sql, std::span<const Value> values) {
  std::string out;
  out.reserve(sql.size());
  size_t next = 0;
  for (char c : sql) {
    // Each "?" takes the next value without regard to SQL quoting, so a literal "?" in the
    // statement would shift the values after it.
    if (c != '?' || next == values.size()) {
      out += c;
      continue;
    }
    const Value& value = values[next++];
    if (const auto* text = std::get_if<std::string_view>(&value)) {
      out += '\'';
      size_t shown = AppendShown(out, *text, kShownValueBytes, '\'');
      out += '\'';
      // AppendShown covered less than the whole, so the text was cut: 2000 ASCII letters show
      // 1024, then the mark before the closing quote, then " (2000 bytes)".
      if (shown < text->size()) {
        out.insert(out.size() - 1, "\xe2\x80\xa6");  // "…" inside the quotes
        out += " (" + std::to_string(text->size()) + " bytes)";
      }
    } else {
      // Relies on Value holding nothing but text or int64_t; std::get throws for another type.
      out += std::to_string(std::get<int64_t>(value));
    }
  }
  return out;
}

std::string ShowText(std::string_view text) {
  std::string out;
  // The limit is the text's own length, so nothing is cut and the returned count can be ignored.
  AppendShown(out, text, text.size(), '\0');
  return out;
}

}  // namespace db
