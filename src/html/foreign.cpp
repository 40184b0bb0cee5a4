/*
 * Restores the mixed-case names and attribute namespaces that SVG and MathML use, and decides
 * which start tags end foreign content. Two tables of name pairs feed one exact-match lookup: tag
 * names go straight through it, while attribute names go through it only for SVG and are then
 * checked against a third table that also assigns a namespace. The functions read constant tables
 * and their arguments and keep no state, so they can be called in any order. A name that no table
 * holds comes back as it was.
 */
#include "html/foreign.h"

#include <utility>

namespace html {
namespace {

// The lookup compares byte for byte, so `lower` has to be entirely lower case; an entry with a
// capital there would never match a tokenizer name.
struct NamePair {
  std::string_view lower;
  std::string_view adjusted;
};

// Only names whose case changes are listed. "circle" or "path" needs no entry, because a miss
// returns the name as given.
constexpr NamePair kSvgTagNames[] = {
    {"altglyph", "altGlyph"},
    {"altglyphdef", "altGlyphDef"},
    {"altglyphitem", "altGlyphItem"},
    {"animatecolor", "animateColor"},
    {"animatemotion", "animateMotion"},
    {"animatetransform", "animateTransform"},
    {"clippath", "clipPath"},
    {"feblend", "feBlend"},
    {"fecolormatrix", "feColorMatrix"},
    {"fecomponenttransfer", "feComponentTransfer"},
    {"fecomposite", "feComposite"},
    {"feconvolvematrix", "feConvolveMatrix"},
    {"fediffuselighting", "feDiffuseLighting"},
    {"fedisplacementmap", "feDisplacementMap"},
    {"fedistantlight", "feDistantLight"},
    {"fedropshadow", "feDropShadow"},
    {"feflood", "feFlood"},
    {"fefunca", "feFuncA"},
    {"fefuncb", "feFuncB"},
    {"fefuncg", "feFuncG"},
    {"fefuncr", "feFuncR"},
    {"fegaussianblur", "feGaussianBlur"},
    {"feimage", "feImage"},
    {"femerge", "feMerge"},
    {"femergenode", "feMergeNode"},
    {"femorphology", "feMorphology"},
    {"feoffset", "feOffset"},
    {"fepointlight", "fePointLight"},
    {"fespecularlighting", "feSpecularLighting"},
    {"fespotlight", "feSpotLight"},
    {"fetile", "feTile"},
    {"feturbulence", "feTurbulence"},
    {"foreignobject", "foreignObject"},
    {"glyphref", "glyphRef"},
    {"lineargradient", "linearGradient"},
    {"radialgradient", "radialGradient"},
    {"textpath", "textPath"},
};

// Kept apart from the tag names because most names belong to one kind only: "textpath" is changed
// as a tag but must stay as it is when it is an attribute.
constexpr NamePair kSvgAttributeNames[] = {
    {"attributename", "attributeName"},
    {"attributetype", "attributeType"},
    {"basefrequency", "baseFrequency"},
    {"baseprofile", "baseProfile"},
    {"calcmode", "calcMode"},
    {"clippathunits", "clipPathUnits"},
    {"diffuseconstant", "diffuseConstant"},
    {"edgemode", "edgeMode"},
    {"filterunits", "filterUnits"},
    {"glyphref", "glyphRef"},
    {"gradienttransform", "gradientTransform"},
    {"gradientunits", "gradientUnits"},
    {"kernelmatrix", "kernelMatrix"},
    {"kernelunitlength", "kernelUnitLength"},
    {"keypoints", "keyPoints"},
    {"keysplines", "keySplines"},
    {"keytimes", "keyTimes"},
    {"lengthadjust", "lengthAdjust"},
    {"limitingconeangle", "limitingConeAngle"},
    {"markerheight", "markerHeight"},
    {"markerunits", "markerUnits"},
    {"markerwidth", "markerWidth"},
    {"maskcontentunits", "maskContentUnits"},
    {"maskunits", "maskUnits"},
    {"numoctaves", "numOctaves"},
    {"pathlength", "pathLength"},
    {"patterncontentunits", "patternContentUnits"},
    {"patterntransform", "patternTransform"},
    {"patternunits", "patternUnits"},
    {"pointsatx", "pointsAtX"},
    {"pointsaty", "pointsAtY"},
    {"pointsatz", "pointsAtZ"},
    {"preservealpha", "preserveAlpha"},
    {"preserveaspectratio", "preserveAspectRatio"},
    {"primitiveunits", "primitiveUnits"},
    {"refx", "refX"},
    {"refy", "refY"},
    {"repeatcount", "repeatCount"},
    {"repeatdur", "repeatDur"},
    {"requiredextensions", "requiredExtensions"},
    {"requiredfeatures", "requiredFeatures"},
    {"specularconstant", "specularConstant"},
    {"specularexponent", "specularExponent"},
    {"spreadmethod", "spreadMethod"},
    {"startoffset", "startOffset"},
    {"stddeviation", "stdDeviation"},
    {"stitchtiles", "stitchTiles"},
    {"surfacescale", "surfaceScale"},
    {"systemlanguage", "systemLanguage"},
    {"tablevalues", "tableValues"},
    {"targetx", "targetX"},
    {"targety", "targetY"},
    {"textlength", "textLength"},
    {"viewbox", "viewBox"},
    {"viewtarget", "viewTarget"},
    {"xchannelselector", "xChannelSelector"},
    {"ychannelselector", "yChannelSelector"},
    {"zoomandpan", "zoomAndPan"},
};

// `qualified` is matched whole, prefix and colon included; `local` then replaces it as the name
// and `ns` carries what the prefix meant.
struct ForeignAttribute {
  std::string_view qualified;
  std::string_view local;
  AttrNamespace ns;
};

// The prefix alone is not enough: "xlink:foo" is not listed, so it keeps its full name and no
// namespace. "xmlns" keeps its own name as the local one, while "xmlns:xlink" becomes "xlink" in
// the xmlns namespace.
constexpr ForeignAttribute kForeignAttributes[] = {
    {"xlink:actuate", "actuate", AttrNamespace::kXlink},
    {"xlink:arcrole", "arcrole", AttrNamespace::kXlink},
    {"xlink:href", "href", AttrNamespace::kXlink},
    {"xlink:role", "role", AttrNamespace::kXlink},
    {"xlink:show", "show", AttrNamespace::kXlink},
    {"xlink:title", "title", AttrNamespace::kXlink},
    {"xlink:type", "type", AttrNamespace::kXlink},
    {"xml:lang", "lang", AttrNamespace::kXml},
    {"xml:space", "space", AttrNamespace::kXml},
    {"xmlns", "xmlns", AttrNamespace::kXmlns},
    {"xmlns:xlink", "xlink", AttrNamespace::kXmlns},
};

// A linear search; N is deduced from the array, so a table can grow without a count to update. The
// result views either a string literal or the caller's own characters, so it must not outlive
// `name`.
template <std::size_t N>
std::string_view Adjust(const NamePair (&table)[N], std::string_view name) {
  for (const NamePair& p : table) {
    if (p.lower == name) return p.adjusted;
  }
  return name;
}

}  // namespace

std::string_view AdjustSvgTagName(std::string_view name) { return Adjust(kSvgTagNames, name); }

// An attribute that no rule touches keeps its name and value and gets kNone as its namespace.
Attr AdjustForeignAttribute(Namespace ns, const Attribute& attr) {
  Attr out{attr.name, attr.value, AttrNamespace::kNone};
  if (ns == Namespace::kSvg) {
    // For example "viewbox" becomes "viewBox" on an SVG element, but stays "viewbox" on a MathML
    // one.
    out.name = Adjust(kSvgAttributeNames, attr.name);
  } else if (ns == Namespace::kMathml && attr.name == "definitionurl") {
    out.name = "definitionURL";
  }
  // Runs for SVG and MathML alike and compares the original attr.name, not out.name. No qualified
  // name here is also in the SVG table, so this step never undoes a case fix.
  for (const ForeignAttribute& f : kForeignAttributes) {
    if (f.qualified == attr.name) {
      out.name = f.local;
      out.ns = f.ns;
      break;
    }
  }
  return out;
}

// The attributes matter for font alone; every other tag is decided by its name.
bool BreaksOutOfForeignContent(Tag tag, std::span<const Attribute> attributes) {
  switch (tag) {
    case Tag::kB:
    case Tag::kBig:
    case Tag::kBlockquote:
    case Tag::kBody:
    case Tag::kBr:
    case Tag::kCenter:
    case Tag::kCode:
    case Tag::kDd:
    case Tag::kDiv:
    case Tag::kDl:
    case Tag::kDt:
    case Tag::kEm:
    case Tag::kEmbed:
    case Tag::kH1:
    case Tag::kH2:
    case Tag::kH3:
    case Tag::kH4:
    case Tag::kH5:
    case Tag::kH6:
    case Tag::kHead:
    case Tag::kHr:
    case Tag::kI:
    case Tag::kImg:
    case Tag::kLi:
    case Tag::kListing:
    case Tag::kMenu:
    case Tag::kMeta:
    case Tag::kNobr:
    case Tag::kOl:
    case Tag::kP:
    case Tag::kPre:
    case Tag::kRuby:
    case Tag::kS:
    case Tag::kSmall:
    case Tag::kSpan:
    case Tag::kStrong:
    case Tag::kStrike:
    case Tag::kSub:
    case Tag::kSup:
    case Tag::kTable:
    case Tag::kTt:
    case Tag::kU:
    case Tag::kUl:
    case Tag::kVar:
      return true;
    // Font is shared ground: <font color=red> breaks out, while <font> or <font class=x> stays a
    // foreign element. One of the three presentational attributes is enough, whatever its value.
    case Tag::kFont:
      for (const Attribute& a : attributes) {
        if (a.name == "color" || a.name == "face" || a.name == "size") return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace html
