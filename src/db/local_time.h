// The date and time that begin every entry of the database layer's two logs.
#ifndef NEWSBRIEF_DB_LOCAL_TIME_H_
#define NEWSBRIEF_DB_LOCAL_TIME_H_

#include <string>

namespace db {

// The local time now as "YYYY/MM/DD HH:MM:SS " (with the trailing space).
std::string LocalDateTime();

}  // namespace db

#endif  // NEWSBRIEF_DB_LOCAL_TIME_H_
