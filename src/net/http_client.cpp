#include "net/http_client.h"

namespace net {

std::optional<std::string_view> Response::Field(std::string_view) const { return std::nullopt; }

Exchange Send(const Request& request) {
  return Exchange{std::nullopt, base::Error{request.method + " \"" + request.url +
                                            "\": not implemented yet"}};
}

}  // namespace net
