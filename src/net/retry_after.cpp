#include "net/retry_after.h"

#include <array>
#include <cmath>
#include <string>

#include "base/ascii.h"

namespace net {

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// No service asks for a wait of more than a day; longer ones are not read
// (and their arithmetic could not overflow).
constexpr double kLongestReadMs = 24.0 * 3600 * 1000;

// Header field values are trimmed of space and tab.
constexpr std::string_view kFieldWhitespace = " \t";

// A non-negative decimal number: digits, optionally a point and more digits.
std::optional<double> ReadDecimal(std::string_view text) {
  text = base::Trim(text, kFieldWhitespace);
  double value = 0, scale = 1;
  bool digits = false, point = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (base::IsAsciiDigit(c)) {
      digits = true;
      if (point) {
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  if (!digits || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<milliseconds> Millis(double ms) {
  if (ms > kLongestReadMs) return std::nullopt;
  return milliseconds(static_cast<long long>(std::ceil(ms)));
}

// Reads fixed pieces of a date from left to right.
class DateText {
 public:
  explicit DateText(std::string_view text) : text_(text) {}

  bool Literal(std::string_view piece) {
    if (!text_.starts_with(piece)) return false;
    text_.remove_prefix(piece.size());
    return true;
  }
  // Exactly `count` digits, or 1 to `count` when `padded_with_space`
  // allows a leading space (asctime's day of month).
  std::optional<int> Number(std::size_t count, bool padded_with_space = false) {
    if (padded_with_space && text_.starts_with(' ')) {
      text_.remove_prefix(1);
      --count;
    }
    if (text_.size() < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!base::IsAsciiDigit(text_[i])) return std::nullopt;
      value = value * 10 + (text_[i] - '0');
    }
    text_.remove_prefix(count);
    return value;
  }
  // One of `names`, as its index.
  template <std::size_t N>
  std::optional<int> Name(const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
      if (Literal(names[i])) return static_cast<int>(i);
    }
    return std::nullopt;
  }
  bool AtEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
};

constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool ReadClock(DateText& in, Fields& f) {
  auto hour = in.Number(2);
  if (!hour || !in.Literal(":")) return false;
  auto minute = in.Number(2);
  if (!minute || !in.Literal(":")) return false;
  auto second = in.Number(2);
  if (!second) return false;
  f.hour = *hour, f.minute = *minute, f.second = *second;
  return true;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<Fields> ReadImfFixdate(std::string_view text) {
  DateText in(text);
  Fields f;
  if (!in.Name(kDays) || !in.Literal(", ")) return std::nullopt;
  auto day = in.Number(2);
  if (!day || !in.Literal(" ")) return std::nullopt;
  auto month = in.Name(kMonths);
  if (!month || !in.Literal(" ")) return std::nullopt;
  auto year = in.Number(4);
  if (!year || !in.Literal(" ") || !ReadClock(in, f) || !in.Literal(" GMT") || !in.AtEnd()) {
    return std::nullopt;
  }
  f.year = *year, f.month = *month + 1, f.day = *day;
  return f;
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; the year has two digits.
std::optional<Fields> ReadRfc850(std::string_view text) {
  DateText in(text);
  Fields f;
  if (!in.Name(kLongDays) || !in.Literal(", ")) return std::nullopt;
  auto day = in.Number(2);
  if (!day || !in.Literal("-")) return std::nullopt;
  auto month = in.Name(kMonths);
  if (!month || !in.Literal("-")) return std::nullopt;
  auto year = in.Number(2);
  if (!year || !in.Literal(" ") || !ReadClock(in, f) || !in.Literal(" GMT") || !in.AtEnd()) {
    return std::nullopt;
  }
  f.year = *year, f.month = *month + 1, f.day = *day;
  return f;
}

// "Sun Nov  6 08:49:37 1994"
std::optional<Fields> ReadAsctime(std::string_view text) {
  DateText in(text);
  Fields f;
  if (!in.Name(kDays) || !in.Literal(" ")) return std::nullopt;
  auto month = in.Name(kMonths);
  if (!month || !in.Literal(" ")) return std::nullopt;
  auto day = in.Number(2, /*padded_with_space=*/true);
  if (!day || !in.Literal(" ") || !ReadClock(in, f) || !in.Literal(" ")) return std::nullopt;
  auto year = in.Number(4);
  if (!year || !in.AtEnd()) return std::nullopt;
  f.year = *year, f.month = *month + 1, f.day = *day;
  return f;
}

std::optional<system_clock::time_point> TimeOf(const Fields& f) {
  using namespace std::chrono;
  year_month_day date{year(f.year), month(static_cast<unsigned>(f.month)),
                      day(static_cast<unsigned>(f.day))};
  // 60 is a leap second; it is read as the next second.
  if (!date.ok() || f.hour > 23 || f.minute > 59 || f.second > 60) return std::nullopt;
  // The clock's nanoseconds hold the years 1678 to 2261 only; a date outside
  // them would overflow it, and no one waits for it anyway.
  if (f.year < 1678 || f.year > 2261) return std::nullopt;
  return sys_days(date) + hours(f.hour) + minutes(f.minute) + seconds(f.second);
}

}  // namespace

std::optional<system_clock::time_point> ParseHttpDate(std::string_view text,
                                                      system_clock::time_point now) {
  text = base::Trim(text, kFieldWhitespace);
  if (auto f = ReadImfFixdate(text)) return TimeOf(*f);
  if (auto f = ReadAsctime(text)) return TimeOf(*f);
  auto f = ReadRfc850(text);
  if (!f) return std::nullopt;
  // The century that puts the date no more than 50 years after now.
  using namespace std::chrono;
  const int this_year = static_cast<int>(year_month_day(floor<days>(now)).year());
  int year = this_year - this_year % 100 + f->year;
  if (year > this_year + 50) year -= 100;
  f->year = year;
  return TimeOf(*f);
}

std::optional<milliseconds> ReadRetryAfter(const Response& response, system_clock::time_point now) {
  if (auto field = response.Field("retry-after-ms")) {
    if (auto ms = ReadDecimal(*field)) {
      if (auto wait = Millis(*ms)) return wait;
    }
  }
  auto field = response.Field("Retry-After");
  if (!field) return std::nullopt;
  if (auto seconds = ReadDecimal(*field)) return Millis(*seconds * 1000);
  auto date = ParseHttpDate(*field, now);
  if (!date) return std::nullopt;
  if (*date <= now) return milliseconds(0);
  return Millis(std::chrono::duration<double, std::milli>(*date - now).count());
}

}  // namespace net
