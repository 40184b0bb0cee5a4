/*
 * Runs the parser over a page with an observer that stops it at the first head meta whose encoding
 * counts, then returns what the observer kept.
 */
#include "html/head_declaration.h"

#include <span>

#include "html/parser.h"

namespace html {
namespace {

class DeclarationFinder : public HeadObserver {
 public:
  explicit DeclarationFinder(Declarations which) : which_(which) {}

  bool MetaInHead(std::span<const Attribute> attributes) override {
    const std::optional<Encoding> named = MetaDeclaration(attributes, MetaRule::kTreeBuilder);
    if (!named) return false;
    // An encoding that does not count leaves found_ empty, and the parse goes on to the next meta.
    found_ = MetaDeclares(*named, which_);
    return found_.has_value();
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
  options.scripting = true;
  options.head_observer = &finder;
  (void)Parse(bytes, options);
  return finder.found();
}

}  // namespace html
