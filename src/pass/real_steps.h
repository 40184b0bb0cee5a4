// The real parts behind the pass: fetches and chat requests on the shared
// HTTP client's multi handle, page text in a child process, the saves on a
// thread of their own, all waited on in the one poll of net::DriveSends().
#ifndef NEWSBRIEF_PASS_REAL_STEPS_H_
#define NEWSBRIEF_PASS_REAL_STEPS_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "base/child_task.h"
#include "base/error.h"
#include "brief/quorbel.h"
#include "page_text/page_text.h"
#include "pass/pass.h"
#include "pass/save_thread.h"

class RealSteps final : public PassSteps {
 public:
  // The briefs are asked for as `chat` says, the pages' text taken as
  // `page_text` says.
  RealSteps(const ChatSettings& chat, const PageTextSettings& page_text)
      : briefs_(chat), page_text_(page_text) {}

  db::Selected SelectPending(int64_t limit, std::source_location where) override;
  db::MaybeSaveError Save(model::TNew& record, std::source_location where) override;
  std::optional<db::PacketOverrun> SaveOverrun(const model::TNew& record,
                                               size_t brief_bytes) override;
  // With a shared queue (queue::SharedQueue()) the records are claimed,
  // saved under their claims, and given up.
  void LetGo(std::span<const int64_t> ids) override;
  void StartFetch(const std::string& url, Done<util::Page> done) override;
  std::string StartPageText(util::Page page, Done<base::Result<std::string>> done) override;
  size_t BriefInputBytes(const std::string& content) override;
  void StartBrief(const std::string& content, std::chrono::milliseconds bound,
                  Done<BriefOutcome> done) override;
  void StartSaves(std::function<std::optional<std::string>()> saves,
                  Done<std::optional<std::string>> done) override;
  void Drive(std::chrono::milliseconds wait) override;
  int StopSignal() override;

  // A stop came while the select waited; it waits on, on a thread of its own.
  bool select_given_up() const { return select_given_up_; }

 private:
  struct Child {
    std::unique_ptr<base::ChildTask> task;
    Done<base::Result<std::string>> done;
  };

  // After a stop: the children are killed and reaped at once, and nothing
  // moves on but the save under way.
  void WaitForSave(std::chrono::milliseconds wait);

  const BriefGenerator briefs_;
  const PageTextExtractor page_text_;
  bool select_given_up_ = false;
  bool replies_taken_ = false;  // the look at the transfers after a stop is made
  std::vector<Child> children_;
  std::vector<std::pair<Done<base::Result<std::string>>, base::Result<std::string>>> in_process_;
  SaveThread saves_;  // last: its thread ends before the rest goes
};

#endif  // NEWSBRIEF_PASS_REAL_STEPS_H_
