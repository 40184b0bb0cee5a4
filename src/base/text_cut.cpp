#include "base/text_cut.h"

#include "base/utf8.h"

namespace base {
namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string_view CutText(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // A line end at `max_bytes` itself still leaves the line whole.
  const size_t line_end = text.rfind('\n', max_bytes);
  if (line_end != std::string_view::npos && line_end >= max_bytes - max_bytes / 5) {
    size_t end = line_end;
    if (end > 0 && text[end - 1] == '\r') --end;
    return text.substr(0, end);
  }
  // The byte at `max_bytes` is the first one left out; the sequence it
  // belongs to, if any, starts at most three bytes before it.
  size_t start = max_bytes;
  while (start > 0 && max_bytes - start < 3 && IsContinuation(text[start])) --start;
  const size_t length = Utf8SequenceLength(text.substr(start));
  if (length > 0 && start + length > max_bytes) return text.substr(0, start);
  return text.substr(0, max_bytes);
}

}  // namespace base
