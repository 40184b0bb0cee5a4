/*
 * Cuts the secret into overlapping 8-byte windows held as sorted integers, so testing one position
 * of a text takes a binary search. Apply walks the text from the left and jumps over whatever
 * length HiddenAt reports.
 */
#include "openai/secret_mask.h"

#include <algorithm>
#include <cstring>

namespace openai {

namespace {

// Copying through memcpy allows any alignment; byte order is irrelevant because secret and text
// are loaded alike.
std::uint64_t PieceOf(const char* bytes) {
  std::uint64_t piece = 0;
  std::memcpy(&piece, bytes, sizeof piece);
  return piece;
}

static_assert(SecretMask::kShortestPiece == sizeof(std::uint64_t));

}  // namespace

SecretMask::SecretMask(std::string_view secret) : secret_(secret) {
  if (secret.size() < kShortestPiece) return;
  for (std::size_t at = 0; at + kShortestPiece <= secret.size(); ++at) {
    pieces_.push_back(PieceOf(secret.data() + at));
  }
  std::sort(pieces_.begin(), pieces_.end());
  pieces_.erase(std::unique(pieces_.begin(), pieces_.end()), pieces_.end());
}

bool SecretMask::PieceAt(std::string_view text, std::size_t at) const {
  if (pieces_.empty() || at + kShortestPiece > text.size()) return false;
  return std::binary_search(pieces_.begin(), pieces_.end(), PieceOf(text.data() + at));
}

std::size_t SecretMask::HiddenAt(std::string_view text, std::size_t at) const {
  if (secret_.empty()) return 0;
  if (pieces_.empty()) {  // a secret too short to have pieces: only itself
    return text.substr(at).starts_with(secret_) ? secret_.size() : 0;
  }
  if (!PieceAt(text, at)) return 0;
  std::size_t end = at + kShortestPiece;
  // The end moves while the loop runs: a 10-byte secret shown whole matches at offsets 0, 1 and 2,
  // taking it from 8 to 9 to 10.
  for (std::size_t next = at + 1; next < end; ++next) {
    if (PieceAt(text, next)) end = next + kShortestPiece;
  }
  return end - at;
}

std::string SecretMask::Apply(std::string_view text) const {
  if (secret_.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (std::size_t hidden = HiddenAt(text, at)) {
      out += "***";
      at += hidden;
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace openai
