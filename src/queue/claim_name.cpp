#include "queue/claim_name.h"

#include <cstdio>

namespace queue {
namespace {

constexpr std::string_view kPrefix = "newsbrief:";

// FNV-1a, 64 bits: stable across hosts and builds; the names need no
// secrecy, only to tell tables apart.
uint64_t Digest(std::string_view database, std::string_view table) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  for (char c : database) add(static_cast<unsigned char>(c));
  add(0);  // "ab"+"c" and "a"+"bc" differ
  for (char c : table) add(static_cast<unsigned char>(c));
  return hash;
}

std::string Stem(std::string_view database, std::string_view table) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(Digest(database, table)));
  return std::string(kPrefix) + hex + ":";
}

}  // namespace

std::string ClaimName(std::string_view database, std::string_view table, int64_t id) {
  return Stem(database, table) + std::to_string(id);
}

std::string ProbeName(std::string_view database, std::string_view table) {
  return Stem(database, table) + "probe";
}

}  // namespace queue
