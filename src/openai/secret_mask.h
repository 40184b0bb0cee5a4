// Hiding a secret (the API key) in texts that may echo it, whole or in part.
#ifndef NEWSBRIEF_OPENAI_SECRET_MASK_H_
#define NEWSBRIEF_OPENAI_SECRET_MASK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace openai {

// Finds the stretches of a text that show the secret: every occurrence of
// the whole secret, and every run of kShortestPiece or more bytes that also
// stands somewhere in the secret (a service that echoes "sk-proj-Ab3...",
// or a text cut inside the secret). Shorter pieces are too common to be
// told from ordinary text.
class SecretMask {
 public:
  static constexpr std::size_t kShortestPiece = 8;

  SecretMask() = default;
  explicit SecretMask(std::string_view secret);

  // The length of the stretch to hide that starts at `at`, or 0 when none
  // starts there. A stretch runs on as long as pieces of the secret overlap.
  std::size_t HiddenAt(std::string_view text, std::size_t at) const;

  // `text` with each stretch to hide shown as "***".
  std::string Apply(std::string_view text) const;

 private:
  bool PieceAt(std::string_view text, std::size_t at) const;

  std::string secret_;
  std::vector<std::uint64_t> pieces_;  // every kShortestPiece-byte piece, sorted
};

}  // namespace openai

#endif  // NEWSBRIEF_OPENAI_SECRET_MASK_H_
