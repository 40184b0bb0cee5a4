// NEWSBRIEF_PAGE_TEXT_MODE on its own, apart from the other settings, so
// that newsbrief-text, which reads only this one, links none of what the
// job's other settings need (the URL parser and, with it, libcurl).
#include "config/setting_values.h"
#include "config/settings.h"

base::Result<PageTextMode> ReadPageTextMode(const EnvironmentLookup& lookup) {
  std::optional<std::string> name = Lookup(lookup, "NEWSBRIEF_PAGE_TEXT_MODE");
  if (!name) return PageTextMode::kBody;
  std::optional<PageTextMode> mode = PageTextModeNamed(*name);
  if (!mode) return Unusable("NEWSBRIEF_PAGE_TEXT_MODE", *name, "neither article nor body");
  return *mode;
}
