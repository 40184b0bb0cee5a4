// The encoding of a page that declares none that its bytes allow, guessed
// from the bytes: by uchardet (Mozilla's universal charset detector), whose
// answer is mapped onto the encodings of the Encoding standard: GB18030 for the GB
// family, Big5 (read as Big5-HKSCS), Shift_JIS, EUC-JP, EUC-KR (UHC too),
// the windows-125x, ISO-8859 and KOI8 families. An answer outside those, or
// none, means windows-1252: measured on legacy pages, uchardet's unsure
// answers (IBM852, MAC-CENTRALEUROPE, ...) came from Western single-byte
// text, while it named every Chinese, Japanese and Korean sample right.
#ifndef NEWSBRIEF_HTML_ENCODING_DETECT_H_
#define NEWSBRIEF_HTML_ENCODING_DETECT_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "html/encoding_labels.h"

namespace html {

// Whether `bytes` are UTF-8 with at most one bad byte for every four
// well-formed multi-byte sequences, judged on about their first
// kMostlyUtf8Sample characters beyond ASCII: a UTF-8 page with stray bytes (a cut
// character, a byte from elsewhere), not text in a legacy encoding, where
// sequences that happen to be well-formed UTF-8 are far fewer than the
// bytes that are not (at most one in three in GBK, Big5, Shift_JIS and
// EUC-KR text).
bool IsMostlyUtf8(std::string_view bytes);
inline constexpr size_t kMostlyUtf8Sample = 4096;

// How much of a page detection reads: uchardet stops early on most pages,
// once it is sure, but reads on through text it cannot place, at some 70
// instructions a byte. Measured on Chinese pages and on Western pages in
// windows-1252, 64 KiB give the same encodings as whole pages.
inline constexpr size_t kDetectionLength = 64 << 10;

// The encoding `bytes` are most likely in, as uchardet answers from the
// kDetectionLength bytes that start at their first byte beyond ASCII (at
// their start when they have none): ASCII tells no encoding from another, and
// a page may open with far more of it than the window holds (an inline
// script). The window is one run of the bytes, as the single-byte probers,
// which judge neighbouring bytes, need. Meant for bytes that are neither
// valid nor mostly UTF-8. See docs/encoding.md.
Encoding DetectEncoding(std::string_view bytes);

// The encoding of the Encoding standard that a uchardet answer ("GB18030",
// "UHC", "ISO-8859-1") names, if any is decoded here.
std::optional<Encoding> EncodingForDetectorAnswer(std::string_view answer);

}  // namespace html

#endif  // NEWSBRIEF_HTML_ENCODING_DETECT_H_
