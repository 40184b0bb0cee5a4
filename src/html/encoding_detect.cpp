/*
 * Tells stray-byte UTF-8 from other text by a ratio, and guesses a legacy encoding with uchardet.
 * The guess reads a bounded window, then maps the detector's answer to an Encoding or refuses it.
 * Each guess makes and frees its own detector.
 */
#include "html/encoding_detect.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <optional>

#include "base/utf8.h"
#include "html/ascii.h"
#include "html/encoding_sniff.h"

namespace html {

bool IsMostlyUtf8(std::string_view bytes) {
  const base::Utf8Census census = base::CountUtf8(bytes, kMostlyUtf8Sample);
  // Holds for 0 sequences with 0 bad bytes; 8 sequences allow 2 bad bytes, 7 only 1.
  return census.sequences >= 4 * census.bad;
}

std::optional<Encoding> EncodingForDetectorAnswer(std::string_view answer) {
  // uchardet's names that are no label of the Encoding standard.
  if (EqualsIgnoringAsciiCase(answer, "UHC")) return Encoding::kEucKr;
  if (EqualsIgnoringAsciiCase(answer, "MAC-CYRILLIC")) return Encoding::kXMacCyrillic;
  const std::optional<Encoding> encoding = EncodingForLabel(answer);
  // UTF-16 is not guessed from bytes that would be read as ASCII markup;
  // "replacement" (ISO-2022-KR, HZ) would lose the page.
  if (!encoding || encoding == Encoding::kReplacement || encoding == Encoding::kUtf16Be ||
      encoding == Encoding::kUtf16Le) {
    return std::nullopt;
  }
  return encoding;
}

Encoding DetectEncoding(std::string_view bytes) {
  const auto beyond_ascii = std::find_if(
      bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (beyond_ascii != bytes.end()) bytes.remove_prefix(beyond_ascii - bytes.begin());
  bytes = bytes.substr(0, kDetectionLength);
  std::optional<Encoding> encoding;
  if (const uchardet_t detector = uchardet_new()) {
    if (uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
      uchardet_data_end(detector);
      const char* answer = uchardet_get_charset(detector);
      // Mapped before uchardet_delete, because the detector owns the string.
      if (answer != nullptr) encoding = EncodingForDetectorAnswer(answer);
    }
    uchardet_delete(detector);
  }
  // Still empty when no detector was made, it failed on the data, or its answer was refused.
  return encoding.value_or(Encoding::kWindows1252);
}

}  // namespace html
