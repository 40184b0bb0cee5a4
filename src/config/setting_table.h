// The settings table: one row per environment variable the job reads, with
// its default, its range and where its value goes. ReadSettings() reads the
// rows in order with one loop (ReadSetting()); the man page lists every row
// with its range, which the settings test checks.
//
// A new setting is a field in Settings (or in the settings of the piece it
// is for) and one row in settings.cpp.
#ifndef NEWSBRIEF_CONFIG_SETTING_TABLE_H_
#define NEWSBRIEF_CONFIG_SETTING_TABLE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"
#include "config/setting_values.h"
#include "config/settings.h"

// The range of a whole-number setting; `zero_too`: 0 is also a value (for
// "no bound").
struct SettingRange {
  uint64_t low = 0, high = 0;
  bool zero_too = false;
};

// How a value that cannot be used is shown in the error.
enum class SettingShown {
  kValue,        // as it is
  kRedactedUrl,  // as a URL with its password as "***"
  kNothing,      // not at all: a secret
};

struct SettingRow {
  const char* name;
  // Taken when the variable is unset or empty, read as a value would be;
  // nullptr: none, the field keeps what the rows before it left there.
  const char* default_value = nullptr;

  // A whole number in plain decimal digits within `range`: what kind of
  // number it is, as the error says it ("a port number": "not a port number
  // from 1 to 65535"), and where it goes.
  const char* number = nullptr;
  SettingRange range{};
  void (*store_number)(Settings& settings, uint64_t value) = nullptr;

  // Any other value: stores it, or says why it cannot be used.
  std::optional<std::string> (*store_text)(Settings& settings, const std::string& value) = nullptr;
  SettingShown shown = SettingShown::kValue;

  // Variables that a layer reads as a group (the proxy variables, which
  // net's proxy selection reads): `name` says what they are, and this reads
  // them all or says which value cannot be used and why.
  base::MaybeError (*read_group)(const EnvironmentLookup& lookup, Settings& settings) = nullptr;
};

// Reads `row`'s variable into `settings`; the error says what is wrong.
base::MaybeError ReadSetting(const SettingRow& row, const EnvironmentLookup& lookup,
                             Settings& settings);

// Every row of the job, in the order they are read.
std::span<const SettingRow> SettingTable();

#endif  // NEWSBRIEF_CONFIG_SETTING_TABLE_H_
