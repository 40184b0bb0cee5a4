/*
 * Finds a response's header field by name, returning a view that stays valid only while the
 * response's headers are unchanged.
 */
#include "net/http_client.h"

#include <strings.h>

namespace net {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  // Equal lengths are required first, since string views carry no terminator.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<std::string_view> Response::Field(std::string_view name) const {
  for (const Header& header : headers) {
    if (SameName(header.name, name)) return header.value;
  }
  return std::nullopt;
}

}  // namespace net
