// Claims on the records of a queue that several instances share
// (NEWSBRIEF_SHARED_QUEUE=1): any number of instances, on any hosts, run
// against one table, and each record is briefed by one of them.
//
// An instance claims each record it takes with a named lock (ClaimName())
// on a connection of its own, outside the pool, so that it knows when that
// connection, and with it every claim, is lost. The claims go with the
// connection: an instance that dies or is killed leaves none behind. The
// connection's session wait_timeout is short and it is pinged while the run
// lasts, so the claims of a host that vanished without closing it are free
// within about a minute.
//
// The select takes up to the limit of "Pending" records, lowest id first,
// that no other instance holds: it claims what one select delivered in one
// statement, reads their status again under the claim (under a shared row
// lock, so a save still open elsewhere is waited for; past a second's wait,
// an editor's open transaction, as last committed), and selects again
// past them while it holds fewer than the limit and more may be left. A
// record that is not "Pending" any more is given up and left alone.
//
// A save commits its update only when, with the row locked by it, the claims
// connection still answers a ping (a live connection holds its claims); it
// never inserts a row, and when the claim was lost takes it again and reads
// the status again first. A record that is another instance's gets
// "newsbrief: record ID: saved by another instance; left alone" on standard
// error, and no save.
#ifndef NEWSBRIEF_QUEUE_CLAIMS_H_
#define NEWSBRIEF_QUEUE_CLAIMS_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <source_location>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/connection.h"
#include "db/db.h"
#include "model/t_news.h"

namespace queue {

// The claims connection's session wait_timeout, and how often it is pinged.
inline constexpr std::chrono::seconds kClaimsIdleBound{60};
inline constexpr std::chrono::seconds kClaimsPingEvery{20};

class Claims {
 public:
  // Opens the claims connection and checks that the server can hold claims
  // every instance sees: refused when wsrep_on is ON (Galera keeps named
  // locks on one node) or when GET_LOCK answers NULL.
  static base::Result<std::unique_ptr<Claims>> Open(const db::ConnectionSettings& settings);

  // Up to `limit` "Pending" records no other instance holds, each claimed.
  db::Selected SelectAndClaim(int64_t limit, std::source_location where);
  // Saves a claimed record; a record that is another instance's now comes
  // back as an error with left_to_another set (its line already written).
  db::MaybeSaveError Save(model::TNew& record, std::source_location where);
  // Gives up the claims on `ids` at once (records the pass leaves untouched).
  void Release(std::span<const int64_t> ids);
  // Pings the claims connection every kClaimsPingEvery, on a thread of its
  // own (a ping to a server gone silent must hold neither the pass's loop
  // nor its stop); a lost connection is replaced and its claims taken again.
  void StartPinging();

 private:
  struct Taken {
    std::vector<int64_t> held;   // claimed and still "Pending"
    std::vector<int64_t> stale;  // claimed, but saved meanwhile: given up
  };
  Claims(db::ConnectionSettings settings, std::unique_ptr<db::Connection> connection);

  std::string Name(int64_t id) const;
  std::vector<std::string> Names(std::span<const int64_t> ids) const;
  // Claims `ids` and reads their status again under the claims.
  base::Result<Taken> Take(std::span<const int64_t> ids);
  // A new claims connection, with every claim held taken again on it; the
  // records whose claims are not taken again are no longer held.
  base::MaybeError Recover();
  void PingNow();
  // Whether the claim on `id` stands: held, and its connection alive.
  bool Stands(int64_t id);
  db::MaybeSaveError LeftAlone(int64_t id);

  const db::ConnectionSettings settings_;
  std::timed_mutex mutex_;  // the pinging thread, the save thread, the pass's loop
  std::unique_ptr<db::Connection> connection_;  // null while lost
  std::set<int64_t> held_;                      // ids claimed on it
};

// Why the server behind `connection` cannot hold a shared queue's claims (a
// Galera node keeps named locks to itself; GET_LOCK answers NULL), nothing
// when it can. Takes and gives back one named lock of its own.
base::MaybeError ServerCannotHoldClaims(db::Connection& connection,
                                        const db::ConnectionSettings& settings);

// The process-wide claims, made at start-up when NEWSBRIEF_SHARED_QUEUE=1.
base::MaybeError OpenSharedQueue(const db::ConnectionSettings& settings);
// Null when the queue is not shared.
Claims* SharedQueue();

}  // namespace queue

#endif  // NEWSBRIEF_QUEUE_CLAIMS_H_
