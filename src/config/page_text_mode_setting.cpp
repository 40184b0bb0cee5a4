// NEWSBRIEF_PAGE_TEXT_MODE on its own, apart from the other settings, so
// that newsbrief-text, which reads only this one, links none of what the
// job's other settings need (the URL parser and, with it, libcurl).
#include "config/page_text_mode_setting.h"

std::optional<std::string> StorePageTextMode(Settings& settings, const std::string& value) {
  std::optional<PageTextMode> mode = PageTextModeNamed(value);
  if (!mode) return "neither article nor body";
  settings.page_text.mode = *mode;
  return std::nullopt;
}

base::Result<PageTextMode> ReadPageTextMode(const EnvironmentLookup& lookup) {
  Settings settings;
  if (base::MaybeError error = ReadSetting(kPageTextModeSetting, lookup, settings)) return *error;
  return settings.page_text.mode;
}
