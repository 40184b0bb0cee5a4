// The pass on stand-in parts: which parts each record meets, the lines
// printed in order, and what is saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "pass/pass.h"

namespace {

using model::TNew;

std::string Bytes(size_t n, char c = 'x') { return std::string(n, c); }

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// 3-byte UTF-8 characters ("中").
std::string Han(size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += "\xe4\xb8\xad";
  return s;
}

using Clock = std::chrono::steady_clock;
using openai::ChatFailure;
using openai::FailureKind;

ChatFailure ServiceFailure(int status, std::string text) {
  return ChatFailure{std::move(text), FailureKind::kService, status, true, std::nullopt};
}
ChatFailure RequestFailure(int status, std::string text) {
  return ChatFailure{std::move(text), FailureKind::kRequest, status, false, std::nullopt};
}

// Asynchronous stand-ins that answer per URL and per content, and record
// every step. A started step ends at the Drive() after its latency (in
// drives; 0: the next one); steps that end at the same drive end last-started
// first, so that records finish out of order.
class FakeSteps : public PassSteps {
 public:
  std::vector<TNew> batch;
  std::map<std::string, util::Page> pages;                   // by URL; missing = fetch error
  std::map<std::string, std::deque<util::Page>> page_tries;  // by URL: one page per fetch
  std::map<std::string, std::string> texts;                  // page body -> extracted text
  std::map<std::string, std::string> text_failures;          // page body -> why it gave no text
  std::map<std::string, std::string> text_notices;  // page body -> line said with the record
  std::map<std::string, std::string> briefs;        // content -> brief; missing = ""
  std::map<std::string, std::deque<BriefOutcome>> answers;  // content -> one answer per request
  std::map<std::string, int> latency;                       // URL or content -> drives
  std::map<int64_t, std::string> save_errors;               // by ID
  // By ID, in turn: the failures of its first, second, ... save.
  std::map<int64_t, std::vector<db::SaveError>> save_failures;
  // A stop signal comes at this drive (counted from 1), if set.
  std::optional<int> stop_at_drive;
  int stop_signal_number = SIGTERM;

  std::vector<TNew> saved;
  std::vector<std::string> fetched;
  std::vector<std::string> asked;
  std::vector<Clock::time_point> asked_at;
  std::vector<std::chrono::milliseconds> bounds;
  std::vector<std::string> events;         // "fetch URL", "text BODY", "ask CONTENT", "save ID"
  std::vector<std::string> content_types;  // of the pages given to StartPageText
  // The pass's clock: it moves only when the pass waits with nothing in
  // flight, by the whole wait.
  Clock::time_point clock = Clock::time_point(std::chrono::hours(1));
  int64_t requested_limit = 0;
  size_t most_in_flight = 0;
  int drives = 0;

  db::Selected SelectPending(int64_t limit, std::source_location) override {
    requested_limit = limit;
    return {batch, std::nullopt};
  }
  db::MaybeSaveError Save(TNew& record, std::source_location) override {
    events.push_back("save " + std::to_string(record.ID));
    saved.push_back(record);
    if (auto it = save_failures.find(record.ID); it != save_failures.end() && !it->second.empty()) {
      db::SaveError failure = it->second.front();
      it->second.erase(it->second.begin());
      return failure;
    }
    if (auto it = save_errors.find(record.ID); it != save_errors.end()) {
      return base::Error{it->second};
    }
    return std::nullopt;
  }
  void StartFetch(const std::string& url, Done<util::Page> done) override {
    fetched.push_back(url);
    events.push_back("fetch " + url);
    util::Page page{"partial bytes", base::Error{"Get \"" + url + "\": connection refused"}};
    if (auto it = pages.find(url); it != pages.end()) page = it->second;
    if (auto it = page_tries.find(url); it != page_tries.end() && !it->second.empty()) {
      page = it->second.front();
      it->second.pop_front();
    }
    Later(url, [done, page] { done(page); });
  }
  std::string StartPageText(util::Page page, Done<base::Result<std::string>> done) override {
    events.push_back("text " + page.body);
    content_types.push_back(page.content_type);
    const std::string notice = text_notices.count(page.body) ? text_notices[page.body] : "";
    if (auto failed = text_failures.find(page.body); failed != text_failures.end()) {
      base::Error why{failed->second};
      if (failed->second.starts_with("could not make a pipe")) {
        why.kind = base::ErrorKind::kJobShortage;
      }
      Later(page.body, [done, why] { done(why); });
      return notice;
    }
    auto it = texts.find(page.body);
    std::string text = it == texts.end() ? std::string() : it->second;
    Later(page.body, [done, text] { done(text); });
    return notice;
  }
  void StartBrief(const std::string& content, std::chrono::milliseconds bound,
                  Done<BriefOutcome> done) override {
    asked.push_back(content);
    asked_at.push_back(clock);
    bounds.push_back(bound);
    events.push_back("ask " + content);
    BriefOutcome brief;
    if (auto it = answers.find(content); it != answers.end() && !it->second.empty()) {
      brief = it->second.front();
      it->second.pop_front();
    } else if (auto found = briefs.find(content); found != briefs.end()) {
      brief.text = found->second;
    }
    Later(content, [done, brief] { done(brief); });
  }
  Clock::time_point now() override { return clock; }
  int StopSignal() override {
    return stop_at_drive && drives >= *stop_at_drive ? stop_signal_number : 0;
  }
  void Drive(std::chrono::milliseconds wait) override {
    ++drives;
    if (StopSignal() != 0) {
      events.push_back("stop");
      return;
    }
    most_in_flight = std::max(most_in_flight, in_flight_.size());
    if (in_flight_.empty()) {
      clock += wait;
      return;
    }
    std::vector<std::function<void()>> ended;
    for (size_t i = in_flight_.size(); i-- > 0;) {
      if (in_flight_[i].drives_left-- == 0) {
        ended.push_back(std::move(in_flight_[i].finish));
        in_flight_.erase(in_flight_.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    for (auto& finish : ended) finish();
  }

 private:
  struct Step {
    int drives_left;
    std::function<void()> finish;
  };
  void Later(const std::string& key, std::function<void()> finish) {
    auto it = latency.find(key);
    in_flight_.push_back(Step{it == latency.end() ? 0 : it->second, std::move(finish)});
  }
  std::vector<Step> in_flight_;
};

struct Captured {
  std::string out, err;
};

Captured RunPassCapturing(FakeSteps& steps, PassSettings settings = {}) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  loopMaxId(steps, settings);
  std::string out = testing::internal::GetCapturedStdout();
  return {out, testing::internal::GetCapturedStderr()};
}

std::string RunPass(FakeSteps& steps, PassSettings settings = {}) {
  return RunPassCapturing(steps, std::move(settings)).out;
}

TEST(PassTest, AsksForAtMostOneHundredRecords) {
  FakeSteps steps;
  EXPECT_EQ(RunPass(steps), "");
  EXPECT_EQ(steps.requested_limit, 100);
  EXPECT_TRUE(steps.saved.empty());
}

// The six outcomes a record can have, each with its lines and saved values.
TEST(PassTest, OutcomesPerRecord) {
  const std::string stored = Bytes(300, 's');
  const std::string long_text = Bytes(400, 'e');
  struct Case {
    const char* name;
    std::string content;  // stored
    bool fetch_fails;
    std::string extracted;  // text of the fetched page
    std::string brief;      // generator's answer
    std::string lines;      // expected output
    std::string saved_content;
    std::string saved_brief;
    std::string saved_status;
  };
  const std::vector<Case> cases = {
      {"A: stored text, brief", stored, false, "", "概要", "finish 1 概要 Activated\n", stored,
       "概要", "Activated"},
      {"B: stored text, no brief", stored, false, "", "", "finish 1  Deactivated\n", stored, "",
       "Deactivated"},
      {"C: fetch fails", "short", true, "", "",
       "get Html false Get \"http://site/1\": connection refused\nfinish 1  Deactivated\n", "short",
       "", "Deactivated"},
      {"D: page too short", "short", false, "tiny", "", "skip 1\nfinish 1  Deactivated\n", "tiny",
       "", "Deactivated"},
      {"E: page text, brief", "short", false, long_text, "brief", "finish 1 brief Activated\n",
       long_text, "brief", "Activated"},
      {"F: page text, no brief", "short", false, long_text, "", "finish 1  Deactivated\n",
       long_text, "", "Deactivated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSteps steps;
    steps.batch = {TNew{1, "http://site/1", "old brief", "Pending", c.content}};
    if (!c.fetch_fails) steps.pages["http://site/1"] = {"<page>", std::nullopt};
    steps.texts["<page>"] = c.extracted;
    steps.briefs[stored] = c.brief;
    steps.briefs[long_text] = c.brief;

    EXPECT_EQ(RunPass(steps), c.lines);
    ASSERT_EQ(steps.saved.size(), 1u);
    const TNew& saved = steps.saved[0];
    EXPECT_EQ(saved.ID, 1);
    EXPECT_EQ(saved.Url, "http://site/1");
    EXPECT_EQ(saved.Content, c.saved_content);
    EXPECT_EQ(saved.Brief, c.saved_brief);
    EXPECT_EQ(saved.Status, c.saved_status);
    // The stored text goes to the generator byte for byte, never fetched.
    EXPECT_EQ(steps.fetched.empty(), c.content == stored);
  }
}

// With the trace on, each change of a record's step goes to standard error;
// standard output stays as it is.
TEST(PassTest, TraceShowsEachChangeOfStep) {
  const std::string long_text = Bytes(400, 'e');
  for (const bool trace : {false, true}) {
    SCOPED_TRACE(trace);
    FakeSteps steps;
    steps.batch = {TNew{7, "http://site/7", "", "Pending", "short"}};
    steps.pages["http://site/7"] = {"<page>", std::nullopt};
    steps.texts["<page>"] = long_text;
    steps.briefs[long_text] = "brief";
    PassSettings settings;
    settings.trace = trace;
    const Captured run = RunPassCapturing(steps, settings);
    EXPECT_EQ(run.out, "finish 7 brief Activated\n");
    std::string traced;
    for (size_t at = 0; (at = run.err.find("newsbrief: trace: ", at)) != std::string::npos;) {
      const size_t end = run.err.find('\n', at) + 1;
      traced += run.err.substr(at, end - at);
      at = end;
    }
    EXPECT_EQ(traced, trace ? "newsbrief: trace: record 7: waiting -> fetching\n"
                              "newsbrief: trace: record 7: fetching -> extracting\n"
                              "newsbrief: trace: record 7: extracting -> asking\n"
                              "newsbrief: trace: record 7: asking -> ready\n"
                            : "");
  }
}

// Thresholds count bytes, not characters.
TEST(PassTest, ThresholdIsThreeHundredBytes) {
  struct Case {
    std::string content;
    bool fetches;
  };
  const std::vector<Case> cases = {
      {Bytes(300), false},
      {Bytes(299), true},
      {Han(100), false},       // 100 characters, 300 bytes
      {Han(99) + "ab", true},  // 101 characters, 299 bytes
      {"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.size());
    FakeSteps steps;
    steps.batch = {TNew{7, "http://site/", "", "Pending", c.content}};
    steps.briefs[c.content] = "ok";
    RunPass(steps);
    EXPECT_EQ(!steps.fetched.empty(), c.fetches);
    EXPECT_EQ(steps.asked.size(), c.fetches ? 0u : 1u);
  }
}

TEST(PassTest, ExtractedTextThresholdAndReplacement) {
  struct Case {
    std::string extracted;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {Bytes(300, 'e'), "finish 3 ok Activated\n"},
      {Bytes(299, 'e'), "skip 3\nfinish 3  Deactivated\n"},
      {Han(100), "finish 3 ok Activated\n"},
      {Han(99) + "ab", "skip 3\nfinish 3  Deactivated\n"},
      {"", "skip 3\nfinish 3  Deactivated\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extracted.size());
    FakeSteps steps;
    steps.batch = {TNew{3, "u", "", "Pending", Bytes(250, 's')}};
    steps.pages["u"] = {"<html>", std::nullopt};
    steps.texts["<html>"] = c.extracted;
    steps.briefs[c.extracted] = "ok";
    EXPECT_EQ(RunPass(steps), c.lines);
    ASSERT_EQ(steps.saved.size(), 1u);
    // Whatever the page gave replaces the stored text, an empty text too.
    EXPECT_EQ(steps.saved[0].Content, c.extracted);
  }
}

// A page whose extraction failed (its child died) is a page without text,
// except that the record keeps the content it had, and standard error says
// what went wrong; the records after it go on as ever, one at a time or
// several at once.
TEST(PassTest, FailedPageTextIsAPageWithoutTextAndKeepsTheStoredContent) {
  for (const int concurrency : {1, 2}) {
    SCOPED_TRACE(concurrency);
    FakeSteps steps;
    steps.batch = {TNew{42, "bad", "old", "Pending", "stored"}, TNew{43, "good", "", "Pending", ""},
                   TNew{44, "", "", "Pending", Bytes(300)}};
    steps.pages["bad"] = {"<crash>", std::nullopt};
    steps.pages["good"] = {"<ok>", std::nullopt};
    steps.text_failures["<crash>"] = "killed by signal 11 (Segmentation fault)";
    steps.texts["<ok>"] = Bytes(300, 't');
    steps.briefs[Bytes(300, 't')] = "b";
    steps.briefs[Bytes(300)] = "ok";
    PassSettings settings;
    settings.concurrency = concurrency;
    const Captured run = RunPassCapturing(steps, settings);
    // The line, then the pass's summary.
    EXPECT_TRUE(run.err.starts_with(
        "newsbrief: record 42: page text failed: killed by signal 11 (Segmentation fault)\n"
        "newsbrief: 3 records: "))
        << run.err;
    EXPECT_EQ(run.out,
              "skip 42\nfinish 42  Deactivated\nfinish 43 b Activated\nfinish 44 ok Activated\n");
    ASSERT_EQ(steps.saved.size(), 3u);
    EXPECT_EQ(steps.saved[0].Content, "stored");
    EXPECT_EQ(steps.saved[0].Brief, "");
    EXPECT_EQ(steps.saved[0].Status, "Deactivated");
    std::vector<std::string> asked = steps.asked;
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{Bytes(300, 't'), Bytes(300)}));
  }
}

TEST(PassTest, BriefIsPrintedAndSavedByteForByte) {
  struct Case {
    std::string brief;
    std::string line;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"line one\nline two\n", "finish 5 line one\nline two\n Activated\n", "Activated"},
      {"   ", "finish 5     Activated\n", "Activated"},
      {"\n", "finish 5 \n Activated\n", "Activated"},
      {"", "finish 5  Deactivated\n", "Deactivated"},
  };
  for (const Case& c : cases) {
    FakeSteps steps;
    steps.batch = {TNew{5, "u", "previous", "Pending", Bytes(300)}};
    steps.briefs[Bytes(300)] = c.brief;
    EXPECT_EQ(RunPass(steps), c.line);
    ASSERT_EQ(steps.saved.size(), 1u);
    EXPECT_EQ(steps.saved[0].Brief, c.brief);
    EXPECT_EQ(steps.saved[0].Status, c.status);
  }
}

TEST(PassTest, FailedSaveIsPrintedAndThePassGoesOn) {
  FakeSteps steps;
  steps.batch = {TNew{-1, "u", "", "Pending", Bytes(300)}, TNew{2, "u", "", "Pending", Bytes(300)}};
  steps.briefs[Bytes(300)] = "b";
  steps.save_errors[-1] = "Error 1054 (42S22): Unknown column 'content' in 'field list'";
  EXPECT_EQ(RunPass(steps),
            "finish -1 b Activated\n"
            "save Error 1054 (42S22): Unknown column 'content' in 'field list'\n"
            "finish 2 b Activated\n");
  EXPECT_EQ(steps.saved.size(), 2u);
}

// A save that failed on the data itself is followed by one more save of the
// record as read, "Deactivated" without a brief; other failures are not.
TEST(PassTest, DataErrorDeactivatesTheRecordAsRead) {
  const db::SaveError too_long(base::Error{"Error 1406 (22001): Data too long for column 'brief'"},
                               {1406, "22001"});
  const db::SaveError bad_text(base::Error{"Error 1366 (HY000): Incorrect string value"},
                               {1366, "HY000"});
  const db::SaveError lost(base::Error{"invalid connection; invalid connection"});
  const db::SaveError lock_wait(base::Error{"Error 1205 (HY000): Lock wait timeout exceeded"},
                                {1205, "HY000"});
  // A message that speaks of data does not make a data error; the SQLSTATE does.
  const db::SaveError signalled(base::Error{"Error 1644 (45000): Data too long for column"},
                                {1644, "45000"});
  struct Case {
    std::vector<db::SaveError> failures;
    size_t saves;  // of the record
    std::string save_lines;
  };
  const Case cases[] = {
      {{too_long}, 2, "save " + too_long.text + "\n"},
      {{bad_text}, 2, "save " + bad_text.text + "\n"},
      {{too_long, lost}, 2, "save " + too_long.text + "\nsave " + lost.text + "\n"},
      {{lost}, 1, "save " + lost.text + "\n"},
      {{lock_wait}, 1, "save " + lock_wait.text + "\n"},
      {{signalled}, 1, "save " + signalled.text + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save_lines);
    FakeSteps steps;
    // The page's text replaces the stored one in the working record only.
    steps.batch = {TNew{7, "http://site/7", "old brief", "Pending", "stored"},
                   TNew{8, "", "", "Pending", Bytes(300)}};
    steps.pages["http://site/7"] = {"<page>", std::nullopt};
    steps.texts["<page>"] = Bytes(300, 'p');
    steps.briefs[Bytes(300, 'p')] = "a brief";
    steps.briefs[Bytes(300)] = "next";
    steps.save_failures[7] = c.failures;
    EXPECT_EQ(RunPass(steps),
              "finish 7 a brief Activated\n" + c.save_lines + "finish 8 next Activated\n");
    ASSERT_EQ(steps.saved.size(), c.saves + 1);
    EXPECT_EQ(steps.saved[0].Content, Bytes(300, 'p'));
    if (c.saves == 2) {
      const TNew& again = steps.saved[1];
      EXPECT_EQ(again.ID, 7);
      EXPECT_EQ(again.Url, "http://site/7");
      EXPECT_EQ(again.Brief, "");
      EXPECT_EQ(again.Status, "Deactivated");
      EXPECT_EQ(again.Content, "stored");
    }
    EXPECT_EQ(steps.saved.back().ID, 8);
  }
}

TEST(PassTest, NothingCarriesOverBetweenRecords) {
  FakeSteps steps;
  steps.batch = {TNew{1, "a", "", "Pending", Bytes(300, 'a')},
                 TNew{2, "b", "stale", "Pending", "short"}};
  steps.briefs[Bytes(300, 'a')] = "first";
  steps.pages["b"] = {"<b>", std::nullopt};
  steps.texts["<b>"] = "x";
  EXPECT_EQ(RunPass(steps), "finish 1 first Activated\nskip 2\nfinish 2  Deactivated\n");
  ASSERT_EQ(steps.saved.size(), 2u);
  EXPECT_EQ(steps.saved[1].Brief, "");
  EXPECT_EQ(steps.saved[1].Content, "x");
  EXPECT_EQ(steps.saved[1].Url, "b");
}

TEST(PassTest, HandlesRecordsInTheOrderDelivered) {
  FakeSteps steps;
  for (int64_t id : {4, 9, 12}) steps.batch.push_back(TNew{id, "", "", "Pending", ""});
  std::string out = RunPass(steps);
  EXPECT_EQ(steps.fetched, (std::vector<std::string>{"", "", ""}));
  ASSERT_EQ(steps.saved.size(), 3u);
  EXPECT_EQ(steps.saved[0].ID, 4);
  EXPECT_EQ(steps.saved[2].ID, 12);
  EXPECT_NE(out.find("finish 12  Deactivated\n"), std::string::npos);
}

// With one record in progress the steps go as in a strictly sequential pass:
// nothing of a record starts before the one before it is saved.
TEST(PassTest, OneAtATimeSavesEachRecordBeforeTheNextStarts) {
  FakeSteps steps;
  steps.batch = {TNew{1, "u1", "", "Pending", Bytes(300, 'a')},
                 TNew{2, "u2", "", "Pending", "short"}, TNew{3, "u3", "", "Pending", ""}};
  steps.pages["u2"] = {"<2>", std::nullopt};
  steps.pages["u3"] = {"<3>", std::nullopt};
  steps.texts["<2>"] = Bytes(300, 'b');
  steps.texts["<3>"] = "tiny";
  steps.latency["u2"] = 3;
  RunPass(steps);
  EXPECT_EQ(steps.events, (std::vector<std::string>{"ask " + Bytes(300, 'a'), "save 1", "fetch u2",
                                                    "text <2>", "ask " + Bytes(300, 'b'), "save 2",
                                                    "fetch u3", "text <3>", "save 3"}));
  EXPECT_EQ(steps.most_in_flight, 1u);
}

// A batch of every kind of record, steps of uneven latency: whatever the
// number in progress, the output is the same bytes and the saves come in
// the same order with the same values.
TEST(PassTest, RecordsInProgressAtOnceLookOneByOne) {
  auto make_steps = [] {
    FakeSteps steps;
    for (int64_t id = 1; id <= 24; ++id) {
      const std::string url = "u" + std::to_string(id);
      const std::string body = "<" + std::to_string(id) + ">";
      const std::string text = Bytes(300 + static_cast<size_t>(id), 't');
      switch (id % 6) {
        case 0:  // stored text, brief
          steps.batch.push_back(TNew{id, url, "", "Pending", text});
          steps.briefs[text] = "brief " + std::to_string(id);
          break;
        case 1:  // fetch fails
          steps.batch.push_back(TNew{id, url, "", "Pending", "short"});
          break;
        case 2:  // page too short
          steps.batch.push_back(TNew{id, url, "", "Pending", ""});
          steps.pages[url] = {body, std::nullopt};
          steps.texts[body] = "tiny";
          break;
        case 3:  // page text, brief with line feeds
          steps.batch.push_back(TNew{id, url, "", "Pending", ""});
          steps.pages[url] = {body, std::nullopt};
          steps.texts[body] = text;
          steps.briefs[text] = "line\n" + std::to_string(id) + "\n";
          break;
        case 4:  // the service fails: left pending
          steps.batch.push_back(TNew{id, url, "", "Pending", text});
          steps.answers[text] = {
              BriefOutcome{"", ServiceFailure(503, "busy " + std::to_string(id))}};
          break;
        case 5:  // the request is refused; and the save fails
          steps.batch.push_back(TNew{id, url, "", "Pending", text});
          steps.answers[text] = {BriefOutcome{"", RequestFailure(400, "too long")}};
          steps.save_errors[id] = "invalid connection";
          break;
      }
      steps.latency[url] = static_cast<int>((id * 7) % 5);
      steps.latency[body] = static_cast<int>((id * 3) % 4);
      steps.latency[text] = static_cast<int>((id * 5) % 6);
    }
    return steps;
  };
  FakeSteps one = make_steps();
  const Captured alone = RunPassCapturing(one);
  EXPECT_EQ(one.most_in_flight, 1u);
  for (int concurrency : {2, 8, 64}) {
    SCOPED_TRACE(concurrency);
    FakeSteps many = make_steps();
    PassSettings settings;
    settings.concurrency = concurrency;
    const Captured together = RunPassCapturing(many, settings);
    EXPECT_EQ(together.out, alone.out);
    EXPECT_LE(many.most_in_flight, static_cast<size_t>(concurrency));
    EXPECT_GT(many.most_in_flight, 1u);
    ASSERT_EQ(many.saved.size(), one.saved.size());
    for (size_t i = 0; i < one.saved.size(); ++i) {
      EXPECT_EQ(many.saved[i].ID, one.saved[i].ID);
      EXPECT_EQ(many.saved[i].Brief, one.saved[i].Brief);
      EXPECT_EQ(many.saved[i].Status, one.saved[i].Status);
      EXPECT_EQ(many.saved[i].Content, one.saved[i].Content);
    }
  }
  EXPECT_NE(alone.out.find("ChatCompletion error: busy 4\nfinish 4  Pending\n"), std::string::npos);
  EXPECT_NE(alone.out.find("finish 5  Deactivated\nsave invalid connection\n"), std::string::npos);
}

// A failure about the service leaves the record pending, with the text its
// page gave, so that a later run asks again without fetching; a failure
// about the request is the record's verdict.
TEST(PassTest, WhomAChatFailureIsAboutDecidesTheStatus) {
  const std::string page_text = Bytes(400, 'p');
  struct Case {
    ChatFailure failure;
    std::string status;
  };
  const std::vector<Case> cases = {
      {ServiceFailure(0, "Post \"http://chat/v1/chat/completions\": connection refused"),
       "Pending"},
      {ServiceFailure(429, "error, status code: 429, message: Rate limit reached"), "Pending"},
      {ServiceFailure(401, "error, status code: 401, message: Incorrect API key"), "Pending"},
      {RequestFailure(400, "error, status code: 400, message: too long"), "Deactivated"},
      {RequestFailure(200, "the reply has no choices"), "Deactivated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.text);
    for (bool fetched : {false, true}) {
      FakeSteps steps;
      steps.batch = {TNew{9, "u", "old", "Pending", fetched ? "short" : page_text}};
      steps.pages["u"] = {"<p>", std::nullopt};
      steps.texts["<p>"] = page_text;
      steps.answers[page_text] = {BriefOutcome{"", c.failure}};
      EXPECT_EQ(RunPass(steps),
                "ChatCompletion error: " + c.failure.text + "\nfinish 9  " + c.status + "\n");
      ASSERT_EQ(steps.saved.size(), 1u);
      EXPECT_EQ(steps.saved[0].Status, c.status);
      EXPECT_EQ(steps.saved[0].Brief, "");
      EXPECT_EQ(steps.saved[0].Content, page_text);
    }
  }
}

// Retries: which failures go again, how often, after which waits, and that
// only the last failure is printed.
TEST(PassTest, FailedChatRequestsGoAgainWithinTheirBound) {
  const std::string text = Bytes(300, 'r');
  const BriefOutcome ok{"brief", std::nullopt};
  const BriefOutcome busy{"", ServiceFailure(503, "busy")};
  const BriefOutcome refused{"", RequestFailure(400, "refused")};
  struct Case {
    const char* name;
    int retries;
    std::vector<BriefOutcome> answers;
    std::optional<std::chrono::milliseconds> wait;  // what the policy says
    std::chrono::milliseconds bound;
    size_t requests;
    std::string out;
  };
  const std::chrono::milliseconds ms1(1), long_bound(60000);
  const std::vector<Case> cases = {
      {"no retries by default",
       0,
       {busy, ok},
       ms1,
       long_bound,
       1,
       "ChatCompletion error: busy\nfinish 1  Pending\n"},
      {"one retry", 2, {busy, ok}, ms1, long_bound, 2, "finish 1 brief Activated\n"},
      {"retries run out",
       2,
       {busy, busy, BriefOutcome{"", ServiceFailure(502, "last")}},
       ms1,
       long_bound,
       3,
       "ChatCompletion error: last\nfinish 1  Pending\n"},
      {"a refusal is final",
       2,
       {refused, ok},
       ms1,
       long_bound,
       1,
       "ChatCompletion error: refused\nfinish 1  Deactivated\n"},
      {"the policy says no",
       2,
       {busy, ok},
       std::nullopt,
       long_bound,
       1,
       "ChatCompletion error: busy\nfinish 1  Pending\n"},
      {"a wait past the bound is not taken",
       2,
       {busy, ok},
       std::chrono::milliseconds(200),
       std::chrono::milliseconds(100),
       1,
       "ChatCompletion error: busy\nfinish 1  Pending\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSteps steps;
    steps.batch = {TNew{1, "", "", "Pending", text}};
    steps.answers[text] = std::deque<BriefOutcome>(c.answers.begin(), c.answers.end());
    std::vector<int> retry_numbers;
    PassSettings settings;
    settings.chat_retries = c.retries;
    settings.chat_bound = c.bound;
    settings.retry_wait = [&](const ChatFailure& failure, int retry, double jitter) {
      EXPECT_TRUE(failure.worth_retrying);
      EXPECT_GE(jitter, 0.0);
      EXPECT_LT(jitter, 1.0);
      retry_numbers.push_back(retry);
      return c.wait;
    };
    EXPECT_EQ(RunPass(steps, settings), c.out);
    EXPECT_EQ(steps.asked.size(), c.requests);
    for (size_t i = 0; i < retry_numbers.size(); ++i) EXPECT_EQ(retry_numbers[i], int(i) + 1);
    // Each request is bounded by what is left of the record's bound.
    for (size_t i = 1; i < steps.bounds.size(); ++i) EXPECT_LE(steps.bounds[i], steps.bounds[0]);
    EXPECT_LE(steps.bounds.at(0), c.bound);
  }
}

// Fetch retries: only a failure that may pass goes again, only the last
// failure is printed, and no retry is taken whose wait and whole try would
// end past the page's bound.
TEST(PassTest, FailedFetchesGoAgainWithinThePagesBound) {
  const std::string body = "<p>" + Bytes(400, 'p');
  const util::Page page{body, std::nullopt};
  auto failed = [](std::string text, bool worth_retrying) {
    util::Page failure{"", base::Error{std::move(text)}};
    failure.worth_retrying = worth_retrying;
    return failure;
  };
  const util::Page busy = failed("Get \"u\": status 503 Service Unavailable", true);
  const util::Page gone = failed("Get \"u\": status 404 Not Found", false);
  struct Case {
    const char* name;
    int retries;
    std::vector<util::Page> tries;
    std::optional<std::chrono::milliseconds> wait;  // what the policy says
    std::chrono::milliseconds try_bound, bound;
    size_t fetches;
    std::string out;
  };
  const std::chrono::milliseconds ms1(1), minute(60000), hour(3600000);
  const std::string busy_out =
      "get Html false Get \"u\": status 503 Service Unavailable\nfinish 1  Deactivated\n";
  const std::vector<Case> cases = {
      {"no retries by default", 0, {busy, page}, ms1, minute, hour, 1, busy_out},
      {"one retry", 2, {busy, page}, ms1, minute, hour, 2, "finish 1 brief Activated\n"},
      {"retries run out",
       2,
       {busy, busy, failed("Get \"u\": EOF", true)},
       ms1,
       minute,
       hour,
       3,
       "get Html false Get \"u\": EOF\nfinish 1  Deactivated\n"},
      {"a failure that cannot pass is final",
       2,
       {gone, page},
       ms1,
       minute,
       hour,
       1,
       "get Html false Get \"u\": status 404 Not Found\nfinish 1  Deactivated\n"},
      {"the policy says no", 2, {busy, page}, std::nullopt, minute, hour, 1, busy_out},
      {"no room for a whole try after the wait",
       2,
       {busy, page},
       std::chrono::milliseconds(50),
       std::chrono::milliseconds(100),
       std::chrono::milliseconds(120),
       1,
       busy_out},
      {"room for a whole try after the wait",
       2,
       {busy, page},
       std::chrono::milliseconds(20),
       std::chrono::milliseconds(100),
       std::chrono::milliseconds(200),
       2,
       "finish 1 brief Activated\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSteps steps;
    steps.batch = {TNew{1, "u", "", "Pending", "stored"}};
    steps.page_tries["u"] = std::deque<util::Page>(c.tries.begin(), c.tries.end());
    steps.texts[body] = Bytes(400, 't');
    steps.briefs[Bytes(400, 't')] = "brief";
    std::vector<int> retry_numbers;
    PassSettings settings;
    settings.fetch_retries = c.retries;
    settings.fetch_try_bound = c.try_bound;
    settings.fetch_bound = c.bound;
    settings.fetch_retry_wait = [&](const util::Page& failure, int retry, double jitter) {
      EXPECT_TRUE(failure.worth_retrying);
      EXPECT_GE(jitter, 0.0);
      EXPECT_LT(jitter, 1.0);
      retry_numbers.push_back(retry);
      return c.wait;
    };
    EXPECT_EQ(RunPass(steps, settings), c.out);
    EXPECT_EQ(steps.fetched.size(), c.fetches);
    for (size_t i = 0; i < retry_numbers.size(); ++i) EXPECT_EQ(retry_numbers[i], int(i) + 1);
    ASSERT_EQ(steps.saved.size(), 1u);
    if (steps.saved[0].Status == "Deactivated") {
      EXPECT_EQ(steps.saved[0].Content, "stored");
    }
  }
}

// A rate limit that is waited out holds back every chat request of the
// pass, not only the limited record's own.
TEST(PassTest, ARateLimitHoldsBackEveryNewChatRequest) {
  FakeSteps steps;
  const std::string first = Bytes(300, '1'), second = Bytes(300, '2'), third = Bytes(300, '3');
  steps.batch = {TNew{1, "", "", "Pending", first}, TNew{2, "", "", "Pending", second},
                 TNew{3, "", "", "Pending", third}};
  steps.answers[first] = {BriefOutcome{"", ServiceFailure(429, "slow down")},
                          BriefOutcome{"one", std::nullopt}};
  steps.briefs[second] = "two";
  steps.briefs[third] = "three";
  steps.latency[second] = 2;  // record 3 starts once record 2 is done
  const std::chrono::milliseconds pause(80);
  PassSettings settings;
  settings.concurrency = 2;
  settings.chat_retries = 1;
  settings.retry_wait = [&](const ChatFailure&, int, double) { return pause; };
  EXPECT_EQ(RunPass(steps, settings),
            "finish 1 one Activated\nfinish 2 two Activated\nfinish 3 three Activated\n");
  ASSERT_EQ(steps.asked.size(), 4u);
  // Asked: 1 (429), 2, then 3 and 1 again, neither before the pause is over.
  const Clock::time_point limited = steps.asked_at[0];
  for (size_t i = 0; i < steps.asked.size(); ++i) {
    if (steps.asked[i] == third || (i > 0 && steps.asked[i] == first)) {
      EXPECT_GE(steps.asked_at[i] - limited, pause) << i;
    }
  }
}

// One line for the operator at the end of every pass, on standard error.
TEST(PassTest, SummaryLineCountsWhatBecameOfTheRecords) {
  FakeSteps steps;
  const std::string a = Bytes(300, 'a'), p = Bytes(300, 'p'), f = Bytes(300, 'f');
  steps.batch = {TNew{1, "", "", "Pending", a}, TNew{2, "", "", "Pending", "short"},
                 TNew{3, "", "", "Pending", p}, TNew{4, "", "", "Pending", f},
                 TNew{5, "", "", "Pending", a}, TNew{6, "", "", "Pending", a}};
  steps.briefs[a] = "yes";
  steps.briefs[f] = "yes";
  steps.answers[p] = {BriefOutcome{"", ServiceFailure(500, "down")}};
  steps.save_errors[4] = "invalid connection";
  // Refused for its data, then saved as read, Deactivated.
  steps.save_failures[6] = {
      db::SaveError(base::Error{"Error 1406 (22001): Data too long"}, {1406, "22001"})};
  Captured run = RunPassCapturing(steps);
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("newsbrief: 6 records: 2 activated, 2 deactivated, 1 left pending, 1 "
                          "not saved, [0-9]+\\.[0-9] s\n")))
      << run.err;

  FakeSteps empty;
  Captured none = RunPassCapturing(empty);
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(std::regex_match(
      none.err, std::regex("newsbrief: 0 records: 0 activated, 0 deactivated, 0 left pending, 0 "
                           "not saved, [0-9]+\\.[0-9] s\n")))
      << none.err;
}

// The page's Content-Type goes with it to the page text, which may decode it.
TEST(PassTest, PageTextGetsThePagesContentType) {
  FakeSteps steps;
  steps.batch = {TNew{1, "u", "", "Pending", ""}};
  steps.pages["u"] = {"<p>", std::nullopt, "text/html; charset=gb2312"};
  RunPass(steps);
  EXPECT_EQ(steps.content_types, std::vector<std::string>{"text/html; charset=gb2312"});
}

// A stop: the finished records are printed and saved in record order, also
// past the unfinished head; nothing is started or asked after it; the rest
// stay unsaved and silent; the summary says how many were left and why.
TEST(PassTest, AStopSavesWhatIsFinishedAndStartsNothing) {
  struct Case {
    int concurrency;
    int signal;
    std::vector<int64_t> saved;  // in order
    std::string out;
    std::string reason;
  };
  const std::vector<Case> cases = {
      // One at a time: record 1 is saved, record 2 is under way at the stop.
      {1, SIGTERM, {1}, "finish 1 b1 Activated\n", "4 not finished (stopped by SIGTERM)"},
      // Four at once: the slow head stays; the others, 5 in the slot that 3
      // freed, were finished behind it.
      {4,
       SIGINT,
       {2, 3, 4, 5},
       "finish 2 b2 Activated\nget Html false Get \"http://site/3\": connection refused\n"
       "finish 3  Deactivated\nfinish 4 b4 Activated\nfinish 5 b5 Activated\n",
       "1 not finished (stopped by SIGINT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.concurrency);
    FakeSteps steps;
    for (int64_t id = 1; id <= 5; ++id) {
      const std::string text = Bytes(300, static_cast<char>('0' + id));
      const std::string number = std::to_string(id);
      steps.batch.push_back(TNew{id, std::string("http://site/").append(number), "", "Pending",
                                 id == 3 ? "short" : text});
      steps.briefs[text] = std::string("b").append(number);
    }
    // The head's answer takes long at four at once; at one at a time the
    // second record's does.
    steps.latency[Bytes(300, c.concurrency == 1 ? '2' : '1')] = 50;
    steps.stop_at_drive = 6;
    steps.stop_signal_number = c.signal;
    PassSettings settings;
    settings.concurrency = c.concurrency;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(loopMaxId(steps, settings), c.signal);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, c.out);
    std::vector<int64_t> saved;
    for (const TNew& record : steps.saved) saved.push_back(record.ID);
    EXPECT_EQ(saved, c.saved);
    // Nothing is started or asked once the stop has come.
    const auto stop = std::find(steps.events.begin(), steps.events.end(), "stop");
    ASSERT_NE(stop, steps.events.end());
    for (auto it = stop; it != steps.events.end(); ++it) {
      EXPECT_TRUE(it->starts_with("save ") || *it == "stop") << *it;
    }
    EXPECT_NE(err.find(", 0 not saved, " + c.reason + ", "), std::string::npos) << err;
  }
}

// Three records in a row whose chat requests failed the same lasting way:
// the pass asks no more, says so once, and leaves the rest unfinished.
// Failures that may pass, other texts, and records that never asked do not
// make such a row.
TEST(PassTest, TheSameLastingFailureThreeTimesInARowEndsTheAsking) {
  auto lasting = [](int status, std::string text) {
    ChatFailure failure = ServiceFailure(status, std::move(text));
    failure.worth_retrying = false;
    failure.answered_whole = true;
    return BriefOutcome{"", failure};
  };
  const BriefOutcome key = lasting(401, "error, status code: 401, message: Incorrect API key");
  const BriefOutcome other = lasting(401, "error, status code: 401, message: Key revoked");
  const BriefOutcome limited{"",
                             ServiceFailure(429, "error, status code: 429, message: slow down")};
  // What each of the records answers ("" never asks: a fetch that fails).
  struct Case {
    const char* name;
    std::vector<std::optional<BriefOutcome>> answers;
    size_t asked, saved;  // one at a time
  };
  const std::vector<Case> cases = {
      {"three in a row", {key, key, key, key, key}, 3, 3},
      {"a record that never asked sits between", {key, std::nullopt, key, key, key}, 3, 4},
      {"rate limits do not count", {limited, limited, limited, limited, limited}, 5, 5},
      {"another text starts a new row", {key, key, other, key, key}, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int concurrency : {1, 8}) {
      SCOPED_TRACE(concurrency);
      FakeSteps steps;
      for (size_t i = 0; i < c.answers.size(); ++i) {
        const auto id = static_cast<int64_t>(i + 1);
        const std::string text = Bytes(300, static_cast<char>('a' + i));
        steps.batch.push_back(TNew{id, "u", "", "Pending", c.answers[i] ? text : "short"});
        if (c.answers[i]) steps.answers[text] = {*c.answers[i]};
      }
      PassSettings settings;
      settings.concurrency = concurrency;
      Captured run = RunPassCapturing(steps, settings);
      const bool ends = c.saved < c.answers.size();
      const std::string line =
          "newsbrief: the chat service failed the same way 3 times in a row: " + key.failure->text +
          "; no more records are asked\n";
      EXPECT_EQ(Count(run.err, "no more records are asked"), ends ? 1 : 0) << run.err;
      if (ends) {
        EXPECT_TRUE(run.err.starts_with(line)) << run.err;
        EXPECT_NE(run.err.find("not finished (the chat service failed the same way 3 times)"),
                  std::string::npos)
            << run.err;
      }
      if (concurrency == 1) {
        EXPECT_EQ(steps.asked.size(), c.asked);
        EXPECT_EQ(steps.saved.size(), c.saved);
      }
      for (const TNew& record : steps.saved) EXPECT_NE(record.Status, "Activated");
    }
  }
}

// A fetch, or a page text, that the job could not even try (no descriptor to
// be had) leaves the record "Pending" with a line naming the cause.
TEST(PassTest, TheJobsOwnShortageLeavesTheRecordPending) {
  FakeSteps steps;
  steps.batch = {TNew{1, "u1", "", "Pending", "stored 1"},
                 TNew{2, "u2", "", "Pending", "stored 2"}};
  steps.pages["u1"] = {"", base::Error{"Get \"u1\": no socket to be had: Too many open files",
                                       base::ErrorKind::kJobShortage}};
  steps.pages["u2"] = {"<2>", std::nullopt};
  steps.text_failures["<2>"] = "could not make a pipe: Too many open files";
  Captured run = RunPassCapturing(steps);
  EXPECT_EQ(run.out,
            "get Html false Get \"u1\": no socket to be had: Too many open files\n"
            "finish 1  Pending\nfinish 2  Pending\n");
  EXPECT_TRUE(run.err.starts_with(
      "newsbrief: record 2: page text failed: could not make a pipe: Too many open files\n"))
      << run.err;
  ASSERT_EQ(steps.saved.size(), 2u);
  for (const TNew& record : steps.saved) {
    EXPECT_EQ(record.Status, "Pending");
    EXPECT_EQ(record.Content, "stored " + std::to_string(record.ID));
  }
}

// The line a page text gives when it is taken in the job's own process goes
// out with its record's other lines, in record order.
TEST(PassTest, APageTextNoticeGoesWithItsRecord) {
  FakeSteps steps;
  steps.batch = {TNew{1, "u1", "", "Pending", ""}, TNew{2, "u2", "", "Pending", ""}};
  steps.pages["u1"] = {"<1>", std::nullopt};
  steps.pages["u2"] = {"<2>", std::nullopt};
  steps.text_failures["<1>"] = "killed by signal 9";
  steps.text_notices["<2>"] = "newsbrief: page text in the job's own process: no process\n";
  steps.latency["u1"] = 3;
  PassSettings settings;
  settings.concurrency = 2;
  Captured run = RunPassCapturing(steps, settings);
  EXPECT_TRUE(
      run.err.starts_with("newsbrief: record 1: page text failed: killed by signal 9\n"
                          "newsbrief: page text in the job's own process: no process\n"))
      << run.err;
}

// A dry run goes up to the chat requests: the records that would be asked
// print their bytes instead, the others the lines a run gives them, and
// nothing is asked or saved, whatever the records in flight at once.
TEST(PassTest, ADryRunAsksAndSavesNothing) {
  const std::string stored = Bytes(350, 's'), body = "<p>" + Bytes(400, 'p');
  for (int concurrency : {1, 4}) {
    SCOPED_TRACE(concurrency);
    FakeSteps steps;
    steps.batch = {TNew{1, "", "", "Pending", stored}, TNew{2, "long", "", "Pending", "short"},
                   TNew{3, "short", "", "Pending", ""}, TNew{4, "gone", "", "Pending", "kept"},
                   TNew{5, "slow", "", "Pending", ""}};
    steps.pages["long"] = util::Page{body, std::nullopt};
    steps.pages["short"] = util::Page{"<p>tiny", std::nullopt};
    steps.pages["slow"] = util::Page{body + "!", std::nullopt};
    steps.texts[body] = Bytes(400, 't');
    steps.texts["<p>tiny"] = "tiny";
    steps.texts[body + "!"] = Bytes(320, 'u');
    steps.latency["slow"] = 3;
    steps.briefs[stored] = "never asked";
    PassSettings settings;
    settings.concurrency = concurrency;
    settings.dry_run = true;
    PassReport report;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(loopMaxId(steps, settings, &report), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "dry-run 1 350\ndry-run 2 400\nskip 3\nget Html false Get \"gone\": connection "
              "refused\ndry-run 5 320\n");
    EXPECT_TRUE(steps.asked.empty());
    EXPECT_TRUE(steps.saved.empty());
    EXPECT_TRUE(std::regex_match(
        err, std::regex("newsbrief: dry run: 5 records: 3 would be asked \\(1070 bytes\\), 1 "
                        "skipped, 1 not fetched, [0-9]+\\.[0-9] s\n")))
        << err;
    EXPECT_EQ(report.chat_requests, 0u);
    EXPECT_EQ(report.page_fetches, 4u);
    EXPECT_EQ(report.not_finished, 0u);
  }
}

// What a pass reports for its metrics: the outcomes as the summary counts
// them, and every chat request and page fetch sent, retries included.
TEST(PassTest, TheReportCountsEveryRequestSent) {
  const std::string text = Bytes(300, 'r'), body = "<p>" + Bytes(400, 'p');
  util::Page busy{"", base::Error{"Get \"u\": status 503 Service Unavailable"}};
  busy.worth_retrying = true;
  FakeSteps steps;
  steps.batch = {TNew{1, "", "", "Pending", text}, TNew{2, "u", "", "Pending", "short"},
                 TNew{3, "", "", "Pending", Bytes(300, 'q')}};
  BriefOutcome ok{"brief", std::nullopt, openai::TokenUsage{10, 2}};
  steps.answers[text] = {BriefOutcome{"", ServiceFailure(503, "busy")}, ok};
  steps.answers[Bytes(400, 't')] = {ok};
  steps.answers[Bytes(300, 'q')] = {BriefOutcome{"", ServiceFailure(500, "down")},
                                    BriefOutcome{"", ServiceFailure(500, "down")}};
  steps.page_tries["u"] = {busy, busy, util::Page{body, std::nullopt}};
  steps.texts[body] = Bytes(400, 't');
  PassSettings settings;
  settings.chat_retries = 1;
  settings.retry_wait = [](const ChatFailure&, int, double) {
    return std::optional<std::chrono::milliseconds>(1);
  };
  settings.fetch_retries = 2;
  settings.fetch_retry_wait = [](const util::Page&, int, double) {
    return std::optional<std::chrono::milliseconds>(1);
  };
  PassReport report;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  loopMaxId(steps, settings, &report);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(report.records, 3u);
  EXPECT_EQ(report.activated, 2);
  EXPECT_EQ(report.pending, 1);
  EXPECT_EQ(report.deactivated + report.not_saved, 0);
  EXPECT_EQ(report.not_finished, 0u);
  // Record 1 asked twice, 2 once, 3 twice (its failure may pass).
  EXPECT_EQ(report.chat_requests, 5u);
  EXPECT_EQ(report.chat_requests, steps.asked.size());
  EXPECT_EQ(report.page_fetches, 3u);
  EXPECT_EQ(report.tokens.prompt_tokens, 20u);
  EXPECT_EQ(report.tokens.completion_tokens, 4u);
}

}  // namespace
