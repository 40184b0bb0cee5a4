// Interned tag names.
//
// Every element name the tree builder asks about has an enumerator, so rules
// compare integers instead of strings. Names the builder never asks about map
// to Tag::kUnknown and are kept as text on the element. SVG and MathML names
// that matter to the rules (foreignObject, annotation-xml, ...) are listed by
// the lower-case form in which the tokenizer delivers them.
#ifndef NEWSBRIEF_HTML_TAG_H_
#define NEWSBRIEF_HTML_TAG_H_

#include <cstdint>
#include <string_view>

namespace html {

// One list generates both the enumerators below and the name table in tag.cpp, so an entry gets
// its number and its text together and the two can't drift apart. Each user passes its own macro
// as X: the enum keeps the first argument, the name table the second. The order is free, since
// LookupTag hashes and doesn't rely on sorting. The text must be unique, because a probe stops at
// the first equal key and would never reach a second entry. It must also have 1 to 15 bytes:
// LookupTag answers kUnknown at once for an empty name or one longer than "selectedcontent".
#define NEWSBRIEF_HTML_TAGS(X)          \
  X(A, "a")                             \
  X(Address, "address")                 \
  X(AnnotationXml, "annotation-xml")    \
  X(Applet, "applet")                   \
  X(Area, "area")                       \
  X(Article, "article")                 \
  X(Aside, "aside")                     \
  X(B, "b")                             \
  X(Base, "base")                       \
  X(Basefont, "basefont")               \
  X(Bgsound, "bgsound")                 \
  X(Big, "big")                         \
  X(Blockquote, "blockquote")           \
  X(Body, "body")                       \
  X(Br, "br")                           \
  X(Button, "button")                   \
  X(Caption, "caption")                 \
  X(Center, "center")                   \
  X(Code, "code")                       \
  X(Col, "col")                         \
  X(Colgroup, "colgroup")               \
  X(Datalist, "datalist")               \
  X(Dd, "dd")                           \
  X(Desc, "desc")                       \
  X(Details, "details")                 \
  X(Dialog, "dialog")                   \
  X(Dir, "dir")                         \
  X(Div, "div")                         \
  X(Dl, "dl")                           \
  X(Dt, "dt")                           \
  X(Em, "em")                           \
  X(Embed, "embed")                     \
  X(Fieldset, "fieldset")               \
  X(Figcaption, "figcaption")           \
  X(Figure, "figure")                   \
  X(Font, "font")                       \
  X(Footer, "footer")                   \
  X(ForeignObject, "foreignobject")     \
  X(Form, "form")                       \
  X(Frame, "frame")                     \
  X(Frameset, "frameset")               \
  X(H1, "h1")                           \
  X(H2, "h2")                           \
  X(H3, "h3")                           \
  X(H4, "h4")                           \
  X(H5, "h5")                           \
  X(H6, "h6")                           \
  X(Head, "head")                       \
  X(Header, "header")                   \
  X(Hgroup, "hgroup")                   \
  X(Hr, "hr")                           \
  X(Html, "html")                       \
  X(I, "i")                             \
  X(Iframe, "iframe")                   \
  X(Image, "image")                     \
  X(Img, "img")                         \
  X(Input, "input")                     \
  X(Keygen, "keygen")                   \
  X(Label, "label")                     \
  X(Li, "li")                           \
  X(Link, "link")                       \
  X(Listing, "listing")                 \
  X(Main, "main")                       \
  X(Malignmark, "malignmark")           \
  X(Marquee, "marquee")                 \
  X(Math, "math")                       \
  X(Menu, "menu")                       \
  X(Meta, "meta")                       \
  X(Mglyph, "mglyph")                   \
  X(Mi, "mi")                           \
  X(Mn, "mn")                           \
  X(Mo, "mo")                           \
  X(Ms, "ms")                           \
  X(Mtext, "mtext")                     \
  X(Nav, "nav")                         \
  X(Nobr, "nobr")                       \
  X(Noembed, "noembed")                 \
  X(Noframes, "noframes")               \
  X(Noscript, "noscript")               \
  X(Object, "object")                   \
  X(Ol, "ol")                           \
  X(Optgroup, "optgroup")               \
  X(Option, "option")                   \
  X(P, "p")                             \
  X(Param, "param")                     \
  X(Plaintext, "plaintext")             \
  X(Pre, "pre")                         \
  X(Rb, "rb")                           \
  X(Rp, "rp")                           \
  X(Rt, "rt")                           \
  X(Rtc, "rtc")                         \
  X(Ruby, "ruby")                       \
  X(S, "s")                             \
  X(Script, "script")                   \
  X(Search, "search")                   \
  X(Section, "section")                 \
  X(Select, "select")                   \
  X(Selectedcontent, "selectedcontent") \
  X(Small, "small")                     \
  X(Source, "source")                   \
  X(Span, "span")                       \
  X(Strike, "strike")                   \
  X(Strong, "strong")                   \
  X(Style, "style")                     \
  X(Sub, "sub")                         \
  X(Summary, "summary")                 \
  X(Sup, "sup")                         \
  X(Svg, "svg")                         \
  X(Table, "table")                     \
  X(Tbody, "tbody")                     \
  X(Td, "td")                           \
  X(Template, "template")               \
  X(Textarea, "textarea")               \
  X(Tfoot, "tfoot")                     \
  X(Th, "th")                           \
  X(Thead, "thead")                     \
  X(Title, "title")                     \
  X(Tr, "tr")                           \
  X(Track, "track")                     \
  X(Tt, "tt")                           \
  X(U, "u")                             \
  X(Ul, "ul")                           \
  X(Var, "var")                         \
  X(Wbr, "wbr")                         \
  X(Xmp, "xmp")

// The values serve as array indexes for TagName, the category table and the position lists of
// OpenElements. The 125 entries run from 1 for kA to 125 for kXmp, which makes kCount 126 and
// leaves room in the one byte. A tag doesn't tell the namespace: an SVG title and an HTML title
// are both kTitle, so rules have to check ns() as well. A new entry belongs to no category until
// it is added to the lists in tag_sets.h, and HTML elements of that name lose the kRoleByName role
// that kUnknown carries.
enum class Tag : std::uint8_t {
  // Has to stay first, with the value 0: the hash table in tag.cpp starts out zero-filled and
  // takes kUnknown as the mark of a free slot, which ends a probe. It also pairs with the empty
  // string at index 0 of the names, which the table's constructor skips by starting at 1.
  kUnknown,
#define NEWSBRIEF_HTML_TAG_ENUM(id, text) k##id,
  // Each entry expands to one enumerator and a comma, X(Div, "div") giving kDiv, so kCount can
  // follow directly. It is one more than the last tag and stands for no element: arrays indexed by
  // tag take it as their size, and used as an index it would reach past their end.
  NEWSBRIEF_HTML_TAGS(NEWSBRIEF_HTML_TAG_ENUM)
#undef NEWSBRIEF_HTML_TAG_ENUM
      kCount,
};

// The tag for a lower-case name; Tag::kUnknown for names not listed above.
Tag LookupTag(std::string_view lower_case_name);

// The lower-case name of a known tag ("" for kUnknown).
std::string_view TagName(Tag tag);

}  // namespace html

#endif  // NEWSBRIEF_HTML_TAG_H_
