/*
 * Serves a string held in memory as an immutable shared body; each opened reader starts at the
 * first byte and keeps its own position.
 */
#include "net/body_source.h"

#include <algorithm>
#include <cstring>

namespace net {
namespace {

class WholeReader final : public BodyReader {
 public:
  explicit WholeReader(std::string_view rest) : rest_(rest) {}
  size_t Read(char* out, size_t room) override {
    // With 10 bytes left and room for 4, successive calls return 4, 4, 2, then 0.
    const size_t n = std::min(room, rest_.size());
    std::memcpy(out, rest_.data(), n);
    rest_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view rest_;
};

class Whole final : public BodySource {
 public:
  explicit Whole(std::string body) : body_(std::move(body)) {}
  uint64_t size() const override { return body_.size(); }
  // The reader only views body_, so it must not outlive this source.
  std::unique_ptr<BodyReader> Open() const override { return std::make_unique<WholeReader>(body_); }
  std::optional<std::string_view> whole() const override { return body_; }

 private:
  const std::string body_;
};

}  // namespace

std::shared_ptr<const BodySource> WholeBody(std::string body) {
  return std::make_shared<Whole>(std::move(body));
}

}  // namespace net
