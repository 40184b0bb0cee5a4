// The request bodies the client makes itself.
#ifndef NEWSBRIEF_NET_BODY_SOURCE_H_
#define NEWSBRIEF_NET_BODY_SOURCE_H_

#include <memory>
#include <string>

#include "net/http_client.h"

namespace net {

// A body held whole, as a Request's `body` gives it.
std::shared_ptr<const BodySource> WholeBody(std::string body);

}  // namespace net

#endif  // NEWSBRIEF_NET_BODY_SOURCE_H_
