// The chat service failing the same lasting way record after record, which
// ends the pass.
#ifndef NEWSBRIEF_PASS_SAME_FAILURES_H_
#define NEWSBRIEF_PASS_SAME_FAILURES_H_

#include <string>

#include "pass/record_run.h"

// lasting way: same status, same text. Records that never asked neither
// count nor break the row.
class SameFailures {
 public:
  void Add(const RecordRun& run) {
    if (!run.asked()) return;
    const openai::ChatFailure* failure = run.LastingFailure();
    if (failure == nullptr) {
      count_ = 0;
      return;
    }
    if (count_ > 0 && failure->status == status_ && failure->text == text_) {
      ++count_;
      return;
    }
    count_ = 1;
    status_ = failure->status;
    text_ = failure->text;
  }
  bool enough() const { return count_ >= kSameFailuresToGiveUp; }
  const std::string& text() const { return text_; }

 private:
  int count_ = 0;
  int status_ = 0;
  std::string text_;
};

#endif  // NEWSBRIEF_PASS_SAME_FAILURES_H_
