/*
 * Finds the declaration by running the ordinary parser with an observer attached, discarding the
 * document and reading what the observer kept. Each reported meta goes through MetaDeclaration,
 * then MetaEncoding and Counts, and the observer returns true once one qualifies.
 */
#include "html/head_declaration.h"

#include <span>

#include "html/ascii.h"
#include "html/parser.h"

namespace html {
namespace {

std::optional<std::string_view> Value(std::span<const Attribute> attributes,
                                      std::string_view name) {
  for (const Attribute& attribute : attributes) {
    if (attribute.name == name) return attribute.value;
  }
  return std::nullopt;
}

// The tree builder's rule for a meta element: its charset first, then a
// content-type pragma.
std::optional<Encoding> MetaDeclaration(std::span<const Attribute> attributes) {
  if (std::optional<std::string_view> charset = Value(attributes, "charset")) {
    if (std::optional<Encoding> encoding = EncodingForLabel(*charset)) return encoding;
  }
  const std::optional<std::string_view> pragma = Value(attributes, "http-equiv");
  if (!pragma || !EqualsIgnoringAsciiCase(*pragma, "content-type")) return std::nullopt;
  const std::optional<std::string_view> content = Value(attributes, "content");
  if (!content) return std::nullopt;
  return EncodingFromMetaContent(*content);
}

class DeclarationFinder : public HeadObserver {
 public:
  explicit DeclarationFinder(Declarations which) : which_(which) {}

  bool MetaInHead(std::span<const Attribute> attributes) override {
    const std::optional<Encoding> declared = MetaDeclaration(attributes);
    // The mapped encoding is tested, so a meta naming UTF-16 counts as UTF-8 and is passed over
    // under kLegacy.
    if (!declared || !Counts(MetaEncoding(*declared), which_)) return false;
    found_ = MetaEncoding(*declared);
    return true;
  }

  std::optional<Encoding> found() const { return found_; }

 private:
  Declarations which_;
  std::optional<Encoding> found_;
};

}  // namespace

std::optional<Encoding> HeadMetaEncoding(std::string_view bytes, Declarations which) {
  DeclarationFinder finder(which);
  ParseOptions options;
  // With scripting on, noscript content is raw text, so a meta inside it never becomes an element.
  options.scripting = true;
  options.head_observer = &finder;
  (void)Parse(bytes, options);
  return finder.found();
}

}  // namespace html
