/*
 * Sorts a doctype token into quirks, limited-quirks or no-quirks mode by comparing its name and
 * its public and system identifiers, ignoring ASCII case in the identifiers, with fixed lists. The
 * tests run from the strongest outcome to the weakest and the first match returns, so a doctype
 * that fits both a quirks rule and a limited-quirks rule gets quirks.
 */
#include "html/quirks.h"

#include <initializer_list>
#include <string_view>

#include "html/ascii.h"

namespace html {
namespace {

// Public identifiers that put a document in quirks mode when they start it.
constexpr std::string_view kQuirkyPublicIdPrefixes[] = {
    "+//silmaril//dtd html pro v0r11 19970101//",
    "-//as//dtd html 3.0 aswedit + extensions//",
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//",
    "-//ietf//dtd html 2.0 level 1//",
    "-//ietf//dtd html 2.0 level 2//",
    "-//ietf//dtd html 2.0 strict level 1//",
    "-//ietf//dtd html 2.0 strict level 2//",
    "-//ietf//dtd html 2.0 strict//",
    "-//ietf//dtd html 2.0//",
    "-//ietf//dtd html 2.1e//",
    "-//ietf//dtd html 3.0//",
    "-//ietf//dtd html 3.2 final//",
    "-//ietf//dtd html 3.2//",
    "-//ietf//dtd html 3//",
    "-//ietf//dtd html level 0//",
    "-//ietf//dtd html level 1//",
    "-//ietf//dtd html level 2//",
    "-//ietf//dtd html level 3//",
    "-//ietf//dtd html strict level 0//",
    "-//ietf//dtd html strict level 1//",
    "-//ietf//dtd html strict level 2//",
    "-//ietf//dtd html strict level 3//",
    "-//ietf//dtd html strict//",
    "-//ietf//dtd html//",
    "-//metrius//dtd metrius presentational//",
    "-//microsoft//dtd internet explorer 2.0 html strict//",
    "-//microsoft//dtd internet explorer 2.0 html//",
    "-//microsoft//dtd internet explorer 2.0 tables//",
    "-//microsoft//dtd internet explorer 3.0 html strict//",
    "-//microsoft//dtd internet explorer 3.0 html//",
    "-//microsoft//dtd internet explorer 3.0 tables//",
    "-//netscape comm. corp.//dtd html//",
    "-//netscape comm. corp.//dtd strict html//",
    "-//o'reilly and associates//dtd html 2.0//",
    "-//o'reilly and associates//dtd html extended 1.0//",
    "-//o'reilly and associates//dtd html extended relaxed 1.0//",
    "-//sq//dtd html 2.0 hotmetal + extensions//",
    "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
    "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
    "-//spyglass//dtd html 2.0 extended//",
    "-//sun microsystems corp.//dtd hotjava html//",
    "-//sun microsystems corp.//dtd hotjava strict html//",
    "-//w3c//dtd html 3 1995-03-24//",
    "-//w3c//dtd html 3.2 draft//",
    "-//w3c//dtd html 3.2 final//",
    "-//w3c//dtd html 3.2//",
    "-//w3c//dtd html 3.2s draft//",
    "-//w3c//dtd html 4.0 frameset//",
    "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd html experimental 19960712//",
    "-//w3c//dtd html experimental 970421//",
    "-//w3c//dtd w3 html//",
    "-//w3o//dtd w3 html 3.0//",
    "-//webtechs//dtd mozilla html 2.0//",
    "-//webtechs//dtd mozilla html//",
};

bool StartsWithAny(std::string_view id, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view p : prefixes) {
    if (StartsWithIgnoringAsciiCase(id, p)) return true;
  }
  return false;
}

}  // namespace

QuirksMode QuirksModeForDoctype(const Token& doctype) {
  std::string_view public_id = doctype.has_public_id ? doctype.public_id : std::string_view();
  std::string_view system_id = doctype.has_system_id ? doctype.system_id : std::string_view();
  // The name is compared exactly, so it has to arrive in lower case; a doctype without a name ends
  // here too.
  if (doctype.force_quirks || doctype.name != "html") return QuirksMode::kQuirks;
  if (doctype.has_public_id) {
    // These three are compared whole: taken as a prefix, "html" would catch every identifier that
    // merely begins with it.
    if (EqualsIgnoringAsciiCase(public_id, "-//w3o//dtd w3 html strict 3.0//en//") ||
        EqualsIgnoringAsciiCase(public_id, "-/w3c/dtd html 4.0 transitional/en") ||
        EqualsIgnoringAsciiCase(public_id, "html")) {
      return QuirksMode::kQuirks;
    }
    // Each prefix ends in "//", which leaves the language part after it open but fixes the
    // version: "-//W3C//DTD HTML 3.2//EN" matches, while an HTML 4.01 Transitional identifier
    // doesn't match the 4.0 entry, as a "1" stands where the entry has a space.
    for (std::string_view p : kQuirkyPublicIdPrefixes) {
      if (StartsWithIgnoringAsciiCase(public_id, p)) return QuirksMode::kQuirks;
    }
  }
  if (doctype.has_system_id &&
      EqualsIgnoringAsciiCase(system_id,
                              "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd")) {
    return QuirksMode::kQuirks;
  }
  bool html401 = StartsWithAny(
      public_id, {"-//w3c//dtd html 4.01 frameset//", "-//w3c//dtd html 4.01 transitional//"});
  // For HTML 4.01 Frameset and Transitional the system identifier decides: without one the page is
  // in quirks mode, with one it falls through to limited quirks below. The flag counts, not the
  // text, so an empty system identifier is still one.
  if (doctype.has_public_id && !doctype.has_system_id && html401) return QuirksMode::kQuirks;
  // The XHTML 1.0 pair gets limited quirks with or without a system identifier.
  if (doctype.has_public_id &&
      (StartsWithAny(public_id, {"-//w3c//dtd xhtml 1.0 frameset//",
                                 "-//w3c//dtd xhtml 1.0 transitional//"}) ||
       (doctype.has_system_id && html401))) {
    return QuirksMode::kLimitedQuirks;
  }
  // A plain html doctype without identifiers reaches this point, as do identifiers on none of the
  // lists.
  return QuirksMode::kNoQuirks;
}

}  // namespace html
