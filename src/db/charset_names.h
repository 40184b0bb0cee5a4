// Character set names as the store's setting lists them ("utf8mb4,utf8").
//
// A name goes into the text of a "SET NAMES" statement, so it may hold only
// the letters, digits and underscores that such names are made of; the list
// adds commas between names and spaces around them.
#ifndef NEWSBRIEF_DB_CHARSET_NAMES_H_
#define NEWSBRIEF_DB_CHARSET_NAMES_H_

#include <algorithm>
#include <string_view>

namespace db {

constexpr bool IsCharsetNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A name that may go into "SET NAMES": not empty, and only name characters.
constexpr bool IsCharsetName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), IsCharsetNameCharacter);
}

// A setting that reads as a list of names: only name characters, commas and
// spaces. Each name is checked again when a connection sends it.
constexpr bool IsCharsetList(std::string_view list) {
  return std::all_of(list.begin(), list.end(),
                     [](char c) { return IsCharsetNameCharacter(c) || c == ',' || c == ' '; });
}

// The characters around a listed name that are not part of it.
inline constexpr std::string_view kCharsetListSpace = " \t\r\n";

}  // namespace db

#endif  // NEWSBRIEF_DB_CHARSET_NAMES_H_
