// The pass: one run over a batch of pending news records.
//
// The pass is written against PassSteps, the operations it is made of, so it
// runs unchanged on the real store, fetcher, extractor and generator (in the
// program) and on stand-ins (in the driver's tests).
#ifndef NEWSBRIEF_PASS_H_
#define NEWSBRIEF_PASS_H_

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/db.h"
#include "model/t_news.h"
#include "util/http.h"

inline constexpr int64_t kBatchSize = 100;
inline constexpr size_t kContentThreshold = 300;  // bytes
inline constexpr std::string_view kContainerSelector = "body";

class PassSteps {
 public:
  virtual ~PassSteps() = default;
  virtual db::Selected selectPending(int64_t limit, std::source_location where) = 0;
  virtual db::MaybeSaveError save(model::TNew& record, std::source_location where) = 0;
  virtual util::Page getHtml(const std::string& url) = 0;
  // The page's text, or why there is none (the extraction crashed or went
  // over its limits). `content_type` is the page's Content-Type field, whose
  // charset names a legacy encoding to decode from.
  virtual base::Result<std::string> getContent(std::string_view body, std::string_view dom,
                                               std::string_view content_type) = 0;
  virtual std::string quorbel(const std::string& content) = 0;
};

// Saves the working record of one turn of the pass and prints a "save" line
// for each failure; `asRead` is the record as the select delivered it.
//
// A save that fails on the data itself (db::IsDataError: a text too long for
// its column under a strict SQL mode, a text the column's character set
// refuses, ...) would fail the same way on every later run, and the record,
// still "Pending", would keep its place at the head of the queue for good.
// So after its "save" line the record is saved once more, in a transaction of
// its own, as "Deactivated" with an empty brief and `url` and `content` as
// read. If that fails too, its "save" line follows and the record stays
// "Pending". Any other failure (a lost connection, a lock wait) leaves the
// record "Pending" for a later run. Log entries of the store are attributed
// to `where`, the caller's line. Safe to call from several threads at once
// when `steps` is.
void saveRecord(PassSteps& steps, model::TNew& working, const model::TNew& asRead,
                std::source_location where = std::source_location::current());

// Runs the pass on `steps`.
void loopMaxId(PassSteps& steps);

// Runs the pass on the real parts; the database must be open.
void loopMaxId();

#endif  // NEWSBRIEF_PASS_H_
