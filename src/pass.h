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
  virtual base::MaybeError save(model::TNew& record, std::source_location where) = 0;
  virtual util::Page getHtml(const std::string& url) = 0;
  virtual std::string getContent(std::string_view body, std::string_view dom,
                                 std::string_view content_type) = 0;
  virtual std::string quorbel(const std::string& content) = 0;
};

// Runs the pass on `steps`.
void loopMaxId(PassSteps& steps);

// Runs the pass on the real parts; the database must be open.
void loopMaxId();

#endif  // NEWSBRIEF_PASS_H_
