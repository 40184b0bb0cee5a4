// The pass's steps, counted: the page fetch tries and the chat requests a
// pass sent, retries included, for the run's metrics. Every step is passed
// on, those with a default too: a step left to PassSteps' default here would
// silently not reach the real one.
#ifndef NEWSBRIEF_PASS_COUNTING_STEPS_H_
#define NEWSBRIEF_PASS_COUNTING_STEPS_H_

#include <cstdint>

#include "pass/pass.h"

class CountingSteps final : public PassSteps {
 public:
  explicit CountingSteps(PassSteps& steps) : steps_(steps) {}

  db::Selected SelectPending(int64_t limit, std::source_location where) override {
    return steps_.SelectPending(limit, where);
  }
  db::MaybeSaveError Save(model::TNew& record, std::source_location where) override {
    return steps_.Save(record, where);
  }
  std::optional<db::PacketOverrun> SaveOverrun(const model::TNew& record,
                                               size_t brief_bytes) override {
    return steps_.SaveOverrun(record, brief_bytes);
  }
  void StartFetch(const std::string& url, Done<util::Page> done) override {
    ++page_fetches_;
    steps_.StartFetch(url, std::move(done));
  }
  std::string StartPageText(util::Page page, Done<base::Result<std::string>> done) override {
    return steps_.StartPageText(std::move(page), std::move(done));
  }
  size_t BriefInputBytes(const std::string& content) override {
    return steps_.BriefInputBytes(content);
  }
  void StartBrief(const std::string& content, std::chrono::milliseconds bound,
                  Done<BriefOutcome> done) override {
    ++chat_requests_;
    steps_.StartBrief(content, bound, std::move(done));
  }
  void StartSaves(std::function<std::optional<std::string>()> saves,
                  Done<std::optional<std::string>> done) override {
    steps_.StartSaves(std::move(saves), std::move(done));
  }
  void Drive(std::chrono::milliseconds wait) override { steps_.Drive(wait); }
  int StopSignal() override { return steps_.StopSignal(); }
  void LetGo(std::span<const int64_t> ids) override { steps_.LetGo(ids); }
  std::chrono::steady_clock::time_point now() override { return steps_.now(); }

  uint64_t page_fetches() const { return page_fetches_; }
  uint64_t chat_requests() const { return chat_requests_; }

 private:
  PassSteps& steps_;
  uint64_t page_fetches_ = 0;
  uint64_t chat_requests_ = 0;
};

#endif  // NEWSBRIEF_PASS_COUNTING_STEPS_H_
