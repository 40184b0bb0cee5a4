#include "net/http_client.h"

#include "base/ascii.h"

namespace net {
std::optional<std::string_view> Response::Field(std::string_view name) const {
  for (const Header& header : headers) {
    if (base::EqualsIgnoringAsciiCase(header.name, name)) return header.value;
  }
  return std::nullopt;
}

}  // namespace net
