// What every settings reader shares: looking a variable up, and the error
// text for a value that cannot be used.
#ifndef NEWSBRIEF_CONFIG_SETTING_VALUES_H_
#define NEWSBRIEF_CONFIG_SETTING_VALUES_H_

#include <functional>
#include <optional>
#include <string>

#include "base/error.h"

// Looks up one environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The value of `name`, or nothing when it is unset or empty.
inline std::optional<std::string> Lookup(const EnvironmentLookup& lookup, const char* name) {
  const char* value = lookup(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

inline base::Error Unusable(const char* name, const std::string& value, const std::string& why) {
  return base::Error{std::string(name) + "=\"" + value + "\": " + why};
}

#endif  // NEWSBRIEF_CONFIG_SETTING_VALUES_H_
