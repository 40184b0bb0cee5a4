#include "queue/claims.h"

#include <pthread.h>
#include <signal.h>
#include <algorithm>

#include <charconv>
#include <system_error>
#include <thread>

#include "base/ascii.h"
#include "base/output.h"
#include "db/named_locks.h"
#include "queue/claim_name.h"
#include "queue/left_alone.h"

namespace queue {
namespace {

constexpr std::string_view kTable = "t_news";
// ER_LOCK_WAIT_TIMEOUT, and how long the claims connection waits on a row
// lock: a save holds one for milliseconds.
constexpr unsigned kLockWaitTimeout = 1205;
constexpr int kClaimsLockWaitSeconds = 1;

// Never destroyed: the pinging thread uses it until the process ends, which
// closes the connection and with it the claims.
Claims*& TheClaims() {
  static Claims* claims = nullptr;
  return claims;
}

// A connection of the claims' own.
base::Result<std::unique_ptr<db::Connection>> ClaimsConnection(
    const db::ConnectionSettings& settings) {
  base::Result<std::unique_ptr<db::Connection>> connection = db::Connection::Open(settings);
  if (!connection) return connection.error();
  // Short waits: a vanished host's claims are free within a minute, and a
  // row lock held past a save's time is not waited out.
  const std::string session =
      "SET SESSION wait_timeout=" + std::to_string(kClaimsIdleBound.count()) +
      ", innodb_lock_wait_timeout=" + std::to_string(kClaimsLockWaitSeconds);
  if (base::MaybeError error = (*connection)->Execute(session)) return *error;
  return connection;
}

// "?,?,...,?" for n values.
std::string Marks(size_t n) {
  std::string marks;
  for (size_t i = 0; i < n; ++i) marks += i == 0 ? "?" : ",?";
  return marks;
}

std::optional<int64_t> Id(const std::optional<std::string>& cell) {
  if (!cell) return std::nullopt;
  int64_t id = 0;
  const auto [end, ec] = std::from_chars(cell->data(), cell->data() + cell->size(), id);
  if (ec != std::errc() || end != cell->data() + cell->size()) return std::nullopt;
  return id;
}

}  // namespace

base::MaybeError ServerCannotHoldClaims(db::Connection& connection,
                                        const db::ConnectionSettings& settings) {
  auto wsrep = connection.QueryRows("SHOW VARIABLES LIKE 'wsrep_on'");
  if (!wsrep) return wsrep.error();
  for (const db::Connection::Row& row : *wsrep) {
    if (row.size() == 2 && row[1] && base::EqualsIgnoringAsciiCase(*row[1], "ON")) {
      return base::Error{
          "NEWSBRIEF_SHARED_QUEUE=1 needs named locks that every server sees, and this "
          "server is a Galera node (wsrep_on is ON), which keeps them to itself"};
    }
  }
  const std::string probe[] = {ProbeName(settings.database, kTable)};
  auto answers = db::TryLocks(connection, probe);
  if (!answers) return answers.error();
  if (!answers->front()) {
    return base::Error{
        "NEWSBRIEF_SHARED_QUEUE=1 needs named locks, and this server answered GET_LOCK "
        "with NULL"};
  }
  if (*answers->front() == 1) return db::ReleaseLocks(connection, probe);
  return std::nullopt;  // another instance's probe at this moment
}

base::Result<std::unique_ptr<Claims>> Claims::Open(const db::ConnectionSettings& settings) {
  base::Result<std::unique_ptr<db::Connection>> connection = ClaimsConnection(settings);
  if (!connection) return connection.error();
  if (base::MaybeError why = ServerCannotHoldClaims(**connection, settings)) return *why;
  return std::unique_ptr<Claims>(new Claims(settings, std::move(*connection)));
}

Claims::Claims(db::ConnectionSettings settings, std::unique_ptr<db::Connection> connection)
    : settings_(std::move(settings)), connection_(std::move(connection)) {}

std::string Claims::Name(int64_t id) const { return ClaimName(settings_.database, kTable, id); }

std::vector<std::string> Claims::Names(std::span<const int64_t> ids) const {
  std::vector<std::string> names;
  names.reserve(ids.size());
  for (int64_t id : ids) names.push_back(Name(id));
  return names;
}

base::Result<Claims::Taken> Claims::Take(std::span<const int64_t> ids) {
  Taken taken;
  if (ids.empty()) return taken;
  const std::vector<std::string> names = Names(ids);
  base::Result<std::vector<db::LockAnswer>> answers = db::TryLocks(*connection_, names);
  if (!answers) return answers.error();
  std::vector<int64_t> claimed;
  for (size_t i = 0; i < ids.size(); ++i) {
    if ((*answers)[i] == 1) claimed.push_back(ids[i]);
  }
  if (claimed.empty()) return taken;

  // Under a shared lock: a save that another instance has under way is
  // waited for, and its status seen.
  const std::string sql = "SELECT `id` FROM `t_news` WHERE status='Pending' AND `id` IN (" +
                          Marks(claimed.size()) + ")";
  std::vector<db::Value> values(claimed.begin(), claimed.end());
  connection_->ForgetCause();
  auto rows = db::QueryBound(*connection_, sql + " LOCK IN SHARE MODE", values);
  if (!rows && connection_->last_cause().code == kLockWaitTimeout) {
    // A row lock held longer than a save takes (an editor's open
    // transaction): the status as last committed, as the select saw it.
    rows = db::QueryBound(*connection_, sql, values);
  }
  if (!rows) {
    const std::vector<std::string> claimed_names = Names(claimed);
    db::ReleaseLocks(*connection_, claimed_names);
    return rows.error();
  }
  std::set<int64_t> pending;
  for (const auto& row : *rows) {
    if (std::optional<int64_t> id = row.empty() ? std::nullopt : Id(row.front())) {
      pending.insert(*id);
    }
  }
  for (int64_t id : claimed) (pending.contains(id) ? taken.held : taken.stale).push_back(id);
  const std::vector<std::string> stale_names = Names(taken.stale);
  if (base::MaybeError error = db::ReleaseLocks(*connection_, stale_names)) return *error;
  return taken;
}

db::Selected Claims::SelectAndClaim(int64_t limit, std::source_location where) {
  db::Selected selected;
  std::optional<int64_t> after;
  while (static_cast<int64_t>(selected.records.size()) < limit) {
    const int64_t want = limit - static_cast<int64_t>(selected.records.size());
    db::Selected round =
        after ? db::SelectPendingAfter(*after, want, where) : db::SelectPending(want, where);
    if (round.error) {
      selected.error = round.error;
      break;
    }
    if (round.records.empty()) break;
    after = round.records.back().ID;
    std::vector<int64_t> ids;
    ids.reserve(round.records.size());
    for (const model::TNew& record : round.records) ids.push_back(record.ID);

    std::unique_lock<std::timed_mutex> lock(mutex_);
    base::Result<Taken> taken = connection_ ? Take(ids) : base::Error{"no claims connection"};
    if (!taken && (!connection_ || connection_->broken())) {
      if (!Recover()) taken = Take(ids);
    }
    if (!taken) {
      base::WriteStderr("newsbrief: claiming records: " + taken.error().text +
                        "; no more records are taken\n");
      selected.error = taken.error();
      break;
    }
    held_.insert(taken->held.begin(), taken->held.end());
    lock.unlock();
    for (int64_t id : taken->stale) base::WriteStderr(LeftAloneLine(id));
    selected.left_to_others += taken->stale.size();
    for (model::TNew& record : round.records) {
      if (std::find(taken->held.begin(), taken->held.end(), record.ID) != taken->held.end()) {
        selected.records.push_back(std::move(record));
      }
    }
    if (static_cast<int64_t>(round.records.size()) < want) break;
  }
  return selected;
}

base::MaybeError Claims::Recover() {
  connection_.reset();
  base::Result<std::unique_ptr<db::Connection>> connection = ClaimsConnection(settings_);
  if (!connection) return connection.error();
  connection_ = std::move(*connection);
  const std::vector<int64_t> ids(held_.begin(), held_.end());
  // Kept on a failure: each save then tries its own claim again.
  base::Result<Taken> taken = Take(ids);
  if (!taken) return taken.error();
  held_.clear();
  held_.insert(taken->held.begin(), taken->held.end());
  return std::nullopt;
}

db::MaybeSaveError Claims::LeftAlone(int64_t id) {
  held_.erase(id);
  base::WriteStderr(LeftAloneLine(id));
  db::SaveError left(base::Error{"saved by another instance"});
  left.left_to_another = true;
  return left;
}

bool Claims::Stands(int64_t id) {
  std::lock_guard<std::timed_mutex> lock(mutex_);
  // A live connection still holds every claim it took and did not give up.
  return connection_ && held_.contains(id) && !connection_->Ping();
}

db::MaybeSaveError Claims::Save(model::TNew& record, std::source_location where) {
  const int64_t id = record.ID;
  {
    std::lock_guard<std::timed_mutex> lock(mutex_);
    if (!held_.contains(id)) return LeftAlone(id);
  }
  // The save may wait on the row's lock; the claims stay free meanwhile.
  for (int attempt = 0;; ++attempt) {
    db::ClaimedSave saved = db::SaveClaimed(
        record, [&] { return Stands(id); }, where);
    if (saved.error) return saved.error;
    std::lock_guard<std::timed_mutex> lock(mutex_);
    if (!saved.matched) return LeftAlone(id);  // the row is gone: never made again
    if (saved.claim_stood) return std::nullopt;
    // The claim went with its connection: it is taken again, and the status
    // read again, before the row is written.
    if (attempt > 0) return db::SaveError(base::Error{"the claims connection was lost again"});
    if (!connection_ || connection_->Ping()) {
      if (base::MaybeError error = Recover()) return db::SaveError(*error);
    }
    if (!held_.contains(id)) return LeftAlone(id);
  }
}

void Claims::Release(std::span<const int64_t> ids) {
  // Not held up by a ping that waits on a silent server: the server then
  // gives the claims up itself once the connection has idled its
  // wait_timeout.
  std::unique_lock lock(mutex_, std::defer_lock);
  if (!lock.try_lock_for(std::chrono::seconds(1))) return;
  std::vector<int64_t> mine;
  for (int64_t id : ids) {
    if (held_.erase(id) > 0) mine.push_back(id);
  }
  if (!connection_ || mine.empty()) return;
  const std::vector<std::string> names = Names(mine);
  db::ReleaseLocks(*connection_, names);  // a lost connection gave them up already
}

void Claims::PingNow() {
  std::lock_guard<std::timed_mutex> lock(mutex_);
  if (connection_ && !connection_->Ping()) return;
  Recover();  // a failure is met again at the next ping or save
}

void Claims::StartPinging() {
  try {
    std::thread([this] {
      // The stop signals go to the pass's thread, whose poll they end.
      sigset_t stops;
      sigemptyset(&stops);
      sigaddset(&stops, SIGTERM);
      sigaddset(&stops, SIGINT);
      pthread_sigmask(SIG_BLOCK, &stops, nullptr);
      for (;;) {
        std::this_thread::sleep_for(kClaimsPingEvery);
        PingNow();
      }
    }).detach();
  } catch (const std::system_error& error) {
    base::WriteStderr(std::string("newsbrief: claims are not pinged: ") + error.what() + "\n");
  }
}

base::MaybeError OpenSharedQueue(const db::ConnectionSettings& settings) {
  base::Result<std::unique_ptr<Claims>> claims = Claims::Open(settings);
  if (!claims) return claims.error();
  TheClaims() = claims->release();
  TheClaims()->StartPinging();
  return std::nullopt;
}

Claims* SharedQueue() { return TheClaims(); }

}  // namespace queue
