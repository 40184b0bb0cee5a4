// NEWSBRIEF_PAGE_TEXT_MODE, a row of the settings table that newsbrief-text
// also reads, on its own.
#ifndef NEWSBRIEF_CONFIG_PAGE_TEXT_MODE_SETTING_H_
#define NEWSBRIEF_CONFIG_PAGE_TEXT_MODE_SETTING_H_

#include <optional>
#include <string>

#include "base/error.h"
#include "config/setting_table.h"
#include "page_text/page_text_mode.h"

// "body" or "article" into settings.page_text.mode.
std::optional<std::string> StorePageTextMode(Settings& settings, const std::string& value);

inline constexpr SettingRow kPageTextModeSetting{
    .name = "NEWSBRIEF_PAGE_TEXT_MODE", .default_value = "body", .store_text = StorePageTextMode};

// Reads NEWSBRIEF_PAGE_TEXT_MODE alone, for newsbrief-text, which follows the
// job's choice.
base::Result<PageTextMode> ReadPageTextMode(const EnvironmentLookup& lookup);

#endif  // NEWSBRIEF_CONFIG_PAGE_TEXT_MODE_SETTING_H_
