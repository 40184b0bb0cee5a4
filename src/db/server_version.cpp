#include "db/server_version.h"

#include <cstdint>

namespace db {
namespace {

// The number that the leading digits of `part` spell, 0 when none.
uint64_t LeadingNumber(std::string_view part) {
  constexpr uint64_t kCap = 1'000'000'000;  // far above any version number
  uint64_t n = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<uint64_t>(c - '0');
    if (n > kCap) n = kCap;
  }
  return n;
}

// Takes the part of `text` before the next dot (all of it when none).
std::string_view NextPart(std::string_view& text) {
  size_t dot = text.find('.');
  std::string_view part = text.substr(0, dot);
  text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  return part;
}

// Whether `version` is at least `minimum`, over the parts of `minimum`.
bool AtLeast(std::string_view version, std::string_view minimum) {
  while (!minimum.empty()) {
    uint64_t have = LeadingNumber(NextPart(version));
    uint64_t need = LeadingNumber(NextPart(minimum));
    if (have != need) return have > need;
  }
  return true;
}

}  // namespace

bool CanReturnValues(std::string_view version) {
  return version.find("MariaDB") != std::string_view::npos && AtLeast(version, "10.5");
}

}  // namespace db
