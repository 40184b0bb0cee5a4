#include "html/decode.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/utf8.h"
#include "html/encoding_detect.h"
#include "html/encoding_sniff.h"
#include "html/head_declaration.h"

namespace html {
namespace {

// Bytes 0x80-0xFF become U+F780-U+F7FF, ASCII stays.
std::string DecodeUserDefined(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
      continue;
    }
    base::AppendUtf8(0xF700u + byte, out);
  }
  return out;
}

// An output buffer that iconv writes into and that grows when it is full.
class Output {
 public:
  explicit Output(size_t expected) {
    buffer_.resize(expected + 16);
    Sync(0);
  }

  char** cursor() { return &cursor_; }
  size_t* room() { return &room_; }

  void Grow() {
    const size_t used = Used();
    buffer_.resize(buffer_.size() * 2);
    Sync(used);
  }

  void Append(std::string_view s) {
    while (room_ < s.size()) Grow();
    std::memcpy(cursor_, s.data(), s.size());
    cursor_ += s.size();
    room_ -= s.size();
  }

  std::string Take() {
    buffer_.resize(Used());
    return std::move(buffer_);
  }

 private:
  size_t Used() const { return buffer_.size() - room_; }
  void Sync(size_t used) {
    cursor_ = buffer_.data() + used;
    room_ = buffer_.size() - used;
  }

  std::string buffer_;
  char* cursor_ = nullptr;
  size_t room_ = 0;
};

}  // namespace

std::optional<std::string> DecodeToUtf8(std::string_view bytes, Encoding encoding) {
  if (encoding == Encoding::kXUserDefined) return DecodeUserDefined(bytes);
  const char* name = kEncodingInfo[static_cast<size_t>(encoding)].iconv_name;
  if (name == nullptr) return std::nullopt;
  const iconv_t converter = iconv_open("UTF-8", name);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // A rejected sequence is stepped over by one byte, or by one code unit in
  // UTF-16 so that the rest stays aligned.
  const size_t unit = encoding == Encoding::kUtf16Be || encoding == Encoding::kUtf16Le ? 2 : 1;

  // Most legacy pages are two-byte CJK text (three bytes in UTF-8) and ASCII.
  Output out(bytes.size() + bytes.size() / 2);
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  while (in_left > 0) {
    if (iconv(converter, &in, &in_left, out.cursor(), out.room()) != static_cast<size_t>(-1)) {
      break;
    }
    if (errno == E2BIG) {
      out.Grow();
      continue;
    }
    out.Append(base::kReplacementCharacter);
    if (errno == EINVAL) break;  // a sequence cut off by the end
    const size_t skip = std::min(unit, in_left);
    in += skip;
    in_left -= skip;
  }
  // Ends the input for the converter, which writes out whatever it still
  // holds, as iconv asks of every conversion.
  while (iconv(converter, nullptr, nullptr, out.cursor(), out.room()) == static_cast<size_t>(-1) &&
         errno == E2BIG) {
    out.Grow();
  }
  iconv_close(converter);
  return out.Take();
}

std::optional<Encoding> DeclaredEncoding(std::string_view bytes, std::string_view content_type,
                                         Declarations which, PageKind kind, Reach reach) {
  if (std::optional<Encoding> encoding = EncodingFromContentType(content_type)) {
    if (Counts(*encoding, which)) return encoding;
  }
  if (kind == PageKind::kPlainText) return std::nullopt;
  if (std::optional<Encoding> encoding = PrescanEncoding(bytes, which)) return encoding;
  if (reach == Reach::kPrescan) return std::nullopt;
  return HeadMetaEncoding(bytes, which);
}

namespace {

bool IsUtf16(std::optional<Encoding> encoding) {
  return encoding == Encoding::kUtf16Le || encoding == Encoding::kUtf16Be;
}

// A page in UTF-16 without a byte-order mark, which may well be valid UTF-8
// too (ASCII with NULs between): its first kUtf16Sample bytes hold the NULs
// of ASCII text in UTF-16, at least a quarter of the odd bytes (UTF-16LE) or
// of the even ones (UTF-16BE), and it declares UTF-16 in its Content-Type or,
// when that declares nothing, in its markup: an XML declaration in UTF-16,
// or a meta element that the prescan finds in it read as UTF-16. The NULs
// give the byte order; where both orders have them, the declaration does.
std::optional<Encoding> Utf16WithoutBom(std::string_view bytes, std::string_view content_type,
                                        PageKind kind) {
  const std::string_view sample = bytes.substr(0, kUtf16Sample);
  // Nearly every page has no NUL up front: one memchr.
  if (sample.find('\0') == std::string_view::npos || EncodingFromBom(bytes)) return std::nullopt;
  size_t nuls[2] = {0, 0};  // at even and at odd offsets
  for (size_t i = 0; i < sample.size(); ++i) {
    if (sample[i] == '\0') ++nuls[i % 2];
  }
  const bool little_endian = 4 * nuls[1] >= sample.size() / 2 && nuls[1] > 0;
  const bool big_endian = 4 * nuls[0] >= (sample.size() + 1) / 2 && nuls[0] > 0;
  if (!little_endian && !big_endian) return std::nullopt;
  std::optional<Encoding> declared = EncodingFromContentType(content_type);
  if (!declared && kind == PageKind::kHtml) {
    declared = PrescanEncoding(bytes);
    if (!IsUtf16(declared)) {
      // The prescan's kPrescanLength characters, as UTF-16 holds them.
      const std::optional<std::string> markup =
          DecodeToUtf8(bytes.substr(0, 2 * kPrescanLength),
                       little_endian ? Encoding::kUtf16Le : Encoding::kUtf16Be);
      if (markup) declared = PrescanEncoding(*markup, Declarations::kAsWritten);
    }
  }
  if (!IsUtf16(declared)) return std::nullopt;
  if (little_endian && big_endian) return declared;
  return little_endian ? Encoding::kUtf16Le : Encoding::kUtf16Be;
}

// ISO-2022-JP is a seven-bit encoding, so a page in it is valid UTF-8: one
// that declares it, holds its escape sequences and nothing beyond ASCII is
// decoded all the same. The cheap questions come first: most pages declare
// UTF-8 early (cheaper to read than a search of the whole page for an
// escape byte), and most hold no escape byte; only then is the head parsed.
std::optional<std::string> SevenBitPageToUtf8(std::string_view bytes, std::string_view content_type,
                                              PageKind kind) {
  const std::optional<Encoding> early =
      DeclaredEncoding(bytes, content_type, Declarations::kAll, kind, Reach::kPrescan);
  if (early && early != Encoding::kIso2022Jp) return std::nullopt;
  if (bytes.find('\x1B') == std::string_view::npos) return std::nullopt;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  if (!early &&
      DeclaredEncoding(bytes, content_type, Declarations::kAll, kind) != Encoding::kIso2022Jp) {
    return std::nullopt;
  }
  return DecodeToUtf8(bytes, Encoding::kIso2022Jp);
}

}  // namespace

std::optional<std::string> PageToUtf8(std::string_view bytes, std::string_view content_type,
                                      PageKind kind) {
  if (const std::optional<Encoding> utf16 = Utf16WithoutBom(bytes, content_type, kind)) {
    if (std::optional<std::string> decoded = DecodeToUtf8(bytes, *utf16)) return decoded;
  }
  // Most pages are valid UTF-8, and are used as they are whatever they
  // declare: one pass over the bytes, nothing more.
  if (base::IsValidUtf8(bytes)) return SevenBitPageToUtf8(bytes, content_type, kind);

  Encoding encoding = Encoding::kUtf8;
  if (const std::optional<Encoding> bom = EncodingFromBom(bytes)) {
    encoding = *bom;
    if (encoding != Encoding::kUtf8) bytes.remove_prefix(2);
  } else if (!IsMostlyUtf8(bytes)) {
    // A declaration of UTF-8 is one the bytes contradict: passed over, as
    // is any that names no encoding decoded here; then the bytes decide.
    const std::optional<Encoding> declared =
        DeclaredEncoding(bytes, content_type, Declarations::kLegacy, kind);
    encoding = declared ? *declared : DetectEncoding(bytes);
  }
  if (encoding != Encoding::kUtf8) {
    if (std::optional<std::string> decoded = DecodeToUtf8(bytes, encoding)) return decoded;
  }
  // UTF-8 with stray bytes, or an encoding this system has no converter for.
  return base::ReplaceInvalidUtf8(bytes);
}

}  // namespace html
