// Fuzzes the reading of a page's encoding and its decoding: the prescan, the
// Content-Type parameter, the meta elements of the head, detection, every
// converter, and the UTF-8 checks they rely on.
//
// Input: one byte that picks an encoding (and, by its high bits, which
// declarations count and whether the page is plain text), then "content
// type\n", then the page. Whatever comes out must be valid UTF-8, and a page
// left as it is must have been valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "html/decode.h"
#include "html/encoding_detect.h"
#include "html/encoding_sniff.h"
#include "html/head_declaration.h"

namespace {

// A byte-at-a-time reference for IsValidUtf8.
bool ReferenceValid(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    uint32_t code;
    size_t n;
    if (b(i) < 0x80) {
      ++i;
      continue;
    } else if (b(i) >= 0xC0 && b(i) < 0xE0) {
      n = 2, code = b(i) & 0x1F;
    } else if (b(i) >= 0xE0 && b(i) < 0xF0) {
      n = 3, code = b(i) & 0x0F;
    } else if (b(i) >= 0xF0 && b(i) < 0xF8) {
      n = 4, code = b(i) & 0x07;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((b(i + k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (b(i + k) & 0x3F);
    }
    const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const auto pick = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);
  std::string_view content_type;
  if (const size_t end = input.find('\n'); end != std::string_view::npos && end < 256) {
    content_type = input.substr(0, end);
    input.remove_prefix(end + 1);
  }

  const bool valid = base::IsValidUtf8(input);
  Check(valid == ReferenceValid(input));
  Check(valid == (base::CountUtf8(input).bad == 0) && (!valid || html::IsMostlyUtf8(input)));

  const auto encoding = static_cast<html::Encoding>(
      pick % (static_cast<unsigned>(html::Encoding::kXUserDefined) + 1));
  if (std::optional<std::string> decoded = html::DecodeToUtf8(input, encoding)) {
    Check(base::IsValidUtf8(*decoded));
  }
  const auto kind = pick & 0x40 ? html::PageKind::kPlainText : html::PageKind::kHtml;
  if (std::optional<std::string> page = html::PageToUtf8(input, content_type, kind)) {
    Check(base::IsValidUtf8(*page));
  } else {
    Check(valid);
  }
  // The declarations are read above only for pages that are not UTF-8 (or
  // have NULs), and detection only when they name nothing usable; here on
  // all.
  const auto which = pick & 0x80 ? html::Declarations::kLegacy : html::Declarations::kAll;
  if (std::optional<html::Encoding> declared =
          html::DeclaredEncoding(input, content_type, which, kind)) {
    Check(html::Counts(*declared, which));
  }
  if (std::optional<html::Encoding> meta = html::HeadMetaEncoding(input, which)) {
    Check(html::Counts(*meta, which) && *meta != html::Encoding::kUtf16Be &&
          *meta != html::Encoding::kUtf16Le && *meta != html::Encoding::kXUserDefined);
  }
  (void)html::PrescanEncoding(input, which);
  (void)html::DetectEncoding(input);
  (void)html::EncodingForDetectorAnswer(content_type);
  return 0;
}
