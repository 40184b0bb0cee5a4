// The name of the named lock that claims one record of a shared queue.
#ifndef NEWSBRIEF_QUEUE_CLAIM_NAME_H_
#define NEWSBRIEF_QUEUE_CLAIM_NAME_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace queue {

// "newsbrief:" + 16 hex digits of a digest of the database and table names
// + ":" + the id in decimal: at most 47 characters, within the server's 64,
// and the same on every host that names the same table. Named locks are
// server-wide, so the digest keeps the queues of two databases apart.
std::string ClaimName(std::string_view database, std::string_view table, int64_t id);

// The name a start-up check takes and gives back at once.
std::string ProbeName(std::string_view database, std::string_view table);

}  // namespace queue

#endif  // NEWSBRIEF_QUEUE_CLAIM_NAME_H_
