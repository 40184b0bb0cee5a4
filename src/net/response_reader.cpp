#include "net/response_reader.h"

#include <cstdlib>
#include <string>

#include "base/ascii.h"
#include "net/redirect.h"

namespace net {
namespace {

// A field value without the blanks before it, nor the blanks and the line
// end after it.
std::string_view TrimSpace(std::string_view s) {
  return base::TrimEnd(base::TrimStart(s, " \t"), " \t\r\n");
}

void RemoveField(std::vector<Header>& headers, std::string_view name) {
  std::erase_if(headers,
                [&](const Header& h) { return base::EqualsIgnoringAsciiCase(h.name, name); });
}

}  // namespace

bool ResponseReader::OnHeaderLine(std::string_view line) {
  if (header_done_ || line.empty()) return true;  // trailer fields: not kept
  header_bytes_ += line.size();
  if (header_bytes_ > options_.max_header_bytes) {
    error_ = base::Error{"net/http: server response headers exceeded " +
                         std::to_string(options_.max_header_bytes) + " bytes; aborted"};
    return false;
  }
  if (!in_block_ && line.starts_with("HTTP/")) {
    in_block_ = true;
    answer_started_ = true;
    response_.headers.clear();
    size_t space = line.find(' ');
    response_.status = space == std::string_view::npos
                           ? 0
                           : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    return true;
  }
  if (line == "\r\n" || line == "\n") {
    in_block_ = false;
    if (response_.status >= 100 && response_.status < 200) return true;  // interim
    header_done_ = true;
    return OnHeaderBlockEnd();
  }
  if ((line.front() == ' ' || line.front() == '\t') && !response_.headers.empty()) {
    response_.headers.back().value.append(" ").append(TrimSpace(line));
    return true;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return true;
  response_.headers.push_back(
      {std::string(line.substr(0, colon)), std::string(TrimSpace(line.substr(colon + 1)))});
  return true;
}

// Decides how the body is read.
bool ResponseReader::OnHeaderBlockEnd() {
  if (options_.drain_redirects && IsFollowedRedirect(response_.status) &&
      response_.Field("Location")) {
    return StartDraining(kRedirectBodyDrainLimit);
  }
  if (options_.screen) {
    refusal_ = options_.screen(response_);
    // Not read at all: the transfer stops here and its connection closes.
    if (refusal_ && !refusal_->drain_body) return false;
    if (refusal_) return StartDraining(options_.max_body_bytes);
  }
  if (!options_.decode_gzip) return true;  // the caller asked for codings itself
  base::Result<size_t> layers = GzipLayers(response_.headers);
  if (!layers) {
    // The body would be taken for what it codes: it is not read at all.
    refusal_ = Refusal{layers.error().text, false};
    return false;
  }
  if (*layers > 0) {
    decoder_ = std::make_unique<ContentDecoder>(*layers);
    RemoveField(response_.headers, "Content-Encoding");
    RemoveField(response_.headers, "Content-Length");
  }
  return true;
}

// The body is read as it comes (encoded, if it is) and dropped; one declared
// or grown past `limit` is not worth its wait, and the transfer stops.
bool ResponseReader::StartDraining(size_t limit) {
  draining_ = true;
  drain_limit_ = limit;
  if (std::optional<std::string_view> length = response_.Field("Content-Length")) {
    if (std::strtoull(std::string(*length).c_str(), nullptr, 10) > limit) {
      stopped_quietly_ = true;
      return false;
    }
  }
  return true;
}

bool ResponseReader::OnBody(std::string_view bytes) {
  if (draining_) {
    drained_ += bytes.size();
    stopped_quietly_ = drained_ > drain_limit_;
    return !stopped_quietly_;
  }
  std::string& body = response_.body;
  size_t limit = options_.max_body_bytes;
  if (decoder_) {
    error_ = decoder_->Feed(bytes, body, limit);
    return !error_;
  }
  if (body.size() + bytes.size() > limit) {
    body.append(bytes.substr(0, limit - body.size()));
    error_ = BodyTooLarge(limit);
    return false;
  }
  body.append(bytes);
  return true;
}

base::MaybeError ResponseReader::Finish() const {
  return decoder_ ? decoder_->Finish() : std::nullopt;
}

}  // namespace net
