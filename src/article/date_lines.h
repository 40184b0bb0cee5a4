// Lines that only date the article or name who wrote it: "Dec 19, 2025",
// "By Jane Roe • March 12, 2025", "2005-06-14 03:25:55", "2024年3月5日". A
// reader skips them, and a brief must not take them for the story's own
// facts. Told by their shortness and a date (a `time` element, a numeric
// date, or a month's name with a year), never by a heading: "The best
// phones of 2025" heads what follows.
#ifndef NEWSBRIEF_ARTICLE_DATE_LINES_H_
#define NEWSBRIEF_ARTICLE_DATE_LINES_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "article/block_tree.h"

namespace article {

// Whether the block at `i` is a date line.
bool IsDateLine(const std::vector<Entry>& entries, std::uint32_t i);

// Whether `text` holds a date: digits as year-month-day (or day-month-year)
// parted by '-', '/' or '.', or with 年 月 日; or an English month's name and
// a year from 1900 to 2099.
bool HoldsDate(std::string_view text);

}  // namespace article

#endif  // NEWSBRIEF_ARTICLE_DATE_LINES_H_
