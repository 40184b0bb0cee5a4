// The pass on stand-in parts: which parts each record meets, the lines
// printed in order, and what is saved.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pass.h"

namespace {

using model::TNew;

// Sizes are exact because the thresholds are tested at their edge: 300 bytes against 299.
std::string Bytes(size_t n, char c = 'x') { return std::string(n, c); }

// 3-byte UTF-8 characters ("中").
std::string Han(size_t count) {
  std::string s;
  // Adds three bytes a turn, so Han(100) is 300 bytes long and Han(99) plus "ab" is 299.
  for (size_t i = 0; i < count; ++i) s += "\xe4\xb8\xad";
  return s;
}

// Stand-ins that answer per URL and per content, and record every save.
class FakeSteps : public PassSteps {
 public:
  std::vector<TNew> batch;
  std::map<std::string, util::Page> pages;          // by URL; missing = fetch error
  std::map<std::string, std::string> texts;         // page body -> extracted text
  std::map<std::string, std::string> textFailures;  // page body -> why it gave no text
  std::map<std::string, std::string> briefs;        // content -> brief; missing = ""
  // Unlike `saveFailures`, an entry here is not used up: it fails each save of that ID that
  // reaches it.
  std::map<int64_t, std::string> saveErrors;        // by ID
  // By ID, in turn: the failures of its first, second, ... save.
  std::map<int64_t, std::vector<db::SaveError>> saveFailures;

  // Copies taken as each save is called, failed saves included, so later changes to the pass's
  // record do not show here.
  std::vector<TNew> saved;
  std::vector<std::string> fetched;
  std::vector<std::string> asked;
  int64_t requestedLimit = 0;

  db::Selected selectPending(int64_t limit, std::source_location) override {
    // The limit is only noted, not applied; the whole batch is returned whatever its size.
    requestedLimit = limit;
    return {batch, std::nullopt};
  }
  db::MaybeSaveError save(TNew& record, std::source_location) override {
    // Recorded before a failure is looked up, so the size of `saved` counts attempts, not
    // successes.
    saved.push_back(record);
    // Queued failures come first and are used up one per save. With one queued, the first save
    // fails and the second falls through to `saveErrors`, then to success.
    if (auto it = saveFailures.find(record.ID); it != saveFailures.end() && !it->second.empty()) {
      db::SaveError failure = it->second.front();
      it->second.erase(it->second.begin());
      return failure;
    }
    if (auto it = saveErrors.find(record.ID); it != saveErrors.end()) {
      // Made from a text alone, with no server error number or SQLSTATE, so the pass has nothing
      // that marks it as a data error.
      return base::Error{it->second};
    }
    return std::nullopt;
  }
  util::Page getHtml(const std::string& url) override {
    fetched.push_back(url);
    if (auto it = pages.find(url); it != pages.end()) return it->second;
    // A failed fetch gives bytes and an error together. The pass has to heed the error: were the
    // bytes used, "partial bytes" would replace the stored content that case C expects to keep.
    return {"partial bytes", base::Error{"Get \"" + url + "\": connection refused"}};
  }
  base::Result<std::string> getContent(std::string_view body, std::string_view dom,
                                       std::string_view) override {
    EXPECT_EQ(dom, "body");
    // Failures are looked up before texts, so a body listed in both maps fails.
    if (auto failed = textFailures.find(std::string(body)); failed != textFailures.end()) {
      return base::Error{failed->second};
    }
    auto it = texts.find(std::string(body));
    // A body without an entry gives an empty text and no error, which the pass handles as a page
    // that is too short, not as a failed extraction.
    return it == texts.end() ? std::string() : it->second;
  }
  std::string quorbel(const std::string& content) override {
    // Noted even when no brief is found, so tests can tell a generator that was not asked from one
    // that answered with nothing.
    asked.push_back(content);
    auto it = briefs.find(content);
    return it == briefs.end() ? std::string() : it->second;
  }
};

// Runs one whole pass and returns what it printed on standard output. The records of saves,
// fetches and questions stay in `steps` for the caller to check. Standard error is not captured
// here; a test that needs it starts its own capture first.
std::string RunPass(FakeSteps& steps) {
  testing::internal::CaptureStdout();
  loopMaxId(steps);
  return testing::internal::GetCapturedStdout();
}

TEST(PassTest, AsksForAtMostOneHundredRecords) {
  FakeSteps steps;
  EXPECT_EQ(RunPass(steps), "");
  EXPECT_EQ(steps.requestedLimit, 100);
  EXPECT_TRUE(steps.saved.empty());
}

// The six outcomes a record can have, each with its lines and saved values.
TEST(PassTest, OutcomesPerRecord) {
  // Exactly at the threshold, so cases A and B are summarised from the stored text without a
  // fetch.
  const std::string stored = Bytes(300, 's');
  const std::string longText = Bytes(400, 'e');
  struct Case {
    const char* name;
    std::string content;  // stored
    bool fetchFails;
    std::string extracted;  // text of the fetched page
    std::string brief;      // generator's answer
    std::string lines;      // expected output
    std::string savedContent;
    std::string savedBrief;
    std::string savedStatus;
  };
  // An empty brief still has its place in the line, hence the two spaces in "finish 1
  // Deactivated". Failing to fetch keeps the stored "short", while a page that is merely too short
  // replaces it with "tiny".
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
      {"E: page text, brief", "short", false, longText, "brief", "finish 1 brief Activated\n",
       longText, "brief", "Activated"},
      {"F: page text, no brief", "short", false, longText, "", "finish 1  Deactivated\n", longText,
       "", "Deactivated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSteps steps;
    // The record starts with "old brief" so that the cases without a brief prove it is cleared,
    // not saved again.
    steps.batch = {TNew{1, "http://site/1", "old brief", "Pending", c.content}};
    // Leaving the URL out of `pages` is what makes the fetch fail in case C.
    if (!c.fetchFails) steps.pages["http://site/1"] = {"<page>", std::nullopt};
    steps.texts["<page>"] = c.extracted;
    steps.briefs[stored] = c.brief;
    steps.briefs[longText] = c.brief;

    EXPECT_EQ(RunPass(steps), c.lines);
    // Fatal, since the lines below read the first save.
    ASSERT_EQ(steps.saved.size(), 1u);
    const TNew& saved = steps.saved[0];
    EXPECT_EQ(saved.ID, 1);
    EXPECT_EQ(saved.Url, "http://site/1");
    EXPECT_EQ(saved.Content, c.savedContent);
    EXPECT_EQ(saved.Brief, c.savedBrief);
    EXPECT_EQ(saved.Status, c.savedStatus);
    // The stored text goes to the generator byte for byte, never fetched.
    EXPECT_EQ(steps.fetched.empty(), c.content == stored);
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
    // Keyed by the stored text, though no page is registered. A record that is fetched therefore
    // fails there and must not fall back to asking about its short stored text.
    steps.briefs[c.content] = "ok";
    RunPass(steps);
    EXPECT_EQ(!steps.fetched.empty(), c.fetches);
    // At 300 bytes the generator is asked once; at 299 the fetch fails and it is not asked at all.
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
    // 250 stored bytes are under the threshold, so every case goes through the page.
    steps.batch = {TNew{3, "u", "", "Pending", Bytes(250, 's')}};
    steps.pages["u"] = {"<html>", std::nullopt};
    steps.texts["<html>"] = c.extracted;
    // Even texts that are too short have a brief waiting, so "skip 3" can only come from the
    // length check and not from a missing brief.
    steps.briefs[c.extracted] = "ok";
    EXPECT_EQ(RunPass(steps), c.lines);
    ASSERT_EQ(steps.saved.size(), 1u);
    // Whatever the page gave replaces the stored text, an empty text too.
    EXPECT_EQ(steps.saved[0].Content, c.extracted);
  }
}

// A page whose extraction failed is a page without text, except that the
// record keeps the content it had, and standard error says what went wrong.
TEST(PassTest, FailedPageTextKeepsTheStoredContent) {
  FakeSteps steps;
  // The second record shows that a failed extraction does not stop the pass. Its empty content
  // sends it to the page as well.
  steps.batch = {TNew{42, "bad", "old", "Pending", "stored"}, TNew{43, "good", "", "Pending", ""}};
  steps.pages["bad"] = {"<crash>", std::nullopt};
  steps.pages["good"] = {"<ok>", std::nullopt};
  steps.textFailures["<crash>"] = "killed by signal 11 (Segmentation fault)";
  steps.texts["<ok>"] = Bytes(300, 't');
  steps.briefs[Bytes(300, 't')] = "b";
  // Wraps the capture of standard output inside RunPass; the two streams are captured separately,
  // so the diagnostic is shown to stay out of the printed lines.
  testing::internal::CaptureStderr();
  const std::string out = RunPass(steps);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "newsbrief: record 42: page text failed: killed by signal 11 (Segmentation fault)\n");
  EXPECT_EQ(out, "skip 42\nfinish 42  Deactivated\nfinish 43 b Activated\n");
  ASSERT_EQ(steps.saved.size(), 2u);
  EXPECT_EQ(steps.saved[0].Content, "stored");
  EXPECT_EQ(steps.saved[0].Brief, "");
  EXPECT_EQ(steps.saved[0].Status, "Deactivated");
  // One question in all: the record whose extraction failed keeps "stored" but is not summarised
  // from it.
  EXPECT_EQ(steps.asked, std::vector<std::string>{Bytes(300, 't')});
}

TEST(PassTest, BriefIsPrintedAndSavedByteForByte) {
  struct Case {
    std::string brief;
    std::string line;
    const char* status;
  };
  // Only a brief of zero bytes deactivates; blanks or a lone line feed count as a brief. Three
  // blanks between the two separators make the five spaces before "Activated".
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
  // The negative ID shows that the sign is kept in the printed line and in the lookup of the
  // save's error.
  steps.batch = {TNew{-1, "u", "", "Pending", Bytes(300)}, TNew{2, "u", "", "Pending", Bytes(300)}};
  steps.briefs[Bytes(300)] = "b";
  steps.saveErrors[-1] = "Error 1054 (42S22): Unknown column 'content' in 'field list'";
  EXPECT_EQ(RunPass(steps),
            "finish -1 b Activated\n"
            "save Error 1054 (42S22): Unknown column 'content' in 'field list'\n"
            "finish 2 b Activated\n");
  // One save per record: the failure of the first has no error number or SQLSTATE, so no second
  // attempt follows it.
  EXPECT_EQ(steps.saved.size(), 2u);
}

// A save that failed on the data itself is followed by one more save of the
// record as read, "Deactivated" without a brief; other failures are not.
TEST(PassTest, DataErrorDeactivatesTheRecordAsRead) {
  const db::SaveError tooLong(base::Error{"Error 1406 (22001): Data too long for column 'brief'"},
                              {1406, "22001"});
  // Shares SQLSTATE HY000 with the lock wait timeout below, yet one is followed by a second save
  // and the other is not. That state alone cannot decide; the error number has to count too.
  const db::SaveError badText(base::Error{"Error 1366 (HY000): Incorrect string value"},
                              {1366, "HY000"});
  // No number or SQLSTATE is given, as for a failure the server did not report.
  const db::SaveError lost(base::Error{"invalid connection; invalid connection"});
  const db::SaveError lockWait(base::Error{"Error 1205 (HY000): Lock wait timeout exceeded"},
                               {1205, "HY000"});
  // A message that speaks of data does not make a data error; the SQLSTATE does.
  const db::SaveError signalled(base::Error{"Error 1644 (45000): Data too long for column"},
                                {1644, "45000"});
  struct Case {
    std::vector<db::SaveError> failures;
    size_t saves;  // of the record
    std::string saveLines;
  };
  // Two failures in a row end the matter: when the deactivating save fails as well, its error is
  // printed and no third save is tried.
  const Case cases[] = {
      {{tooLong}, 2, "save " + tooLong.text + "\n"},
      {{badText}, 2, "save " + badText.text + "\n"},
      {{tooLong, lost}, 2, "save " + tooLong.text + "\nsave " + lost.text + "\n"},
      {{lost}, 1, "save " + lost.text + "\n"},
      {{lockWait}, 1, "save " + lockWait.text + "\n"},
      {{signalled}, 1, "save " + signalled.text + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saveLines);
    FakeSteps steps;
    // The page's text replaces the stored one in the working record only.
    steps.batch = {TNew{7, "http://site/7", "old brief", "Pending", "stored"},
                   TNew{8, "", "", "Pending", Bytes(300)}};
    steps.pages["http://site/7"] = {"<page>", std::nullopt};
    steps.texts["<page>"] = Bytes(300, 'p');
    steps.briefs[Bytes(300, 'p')] = "a brief";
    steps.briefs[Bytes(300)] = "next";
    // Queued for record 7 only, so the line and the save of record 8 show the pass going on after
    // each kind of failure.
    steps.saveFailures[7] = c.failures;
    // The second save prints no "finish" line of its own, so record 7 still reads "Activated" here
    // although it may be saved as "Deactivated".
    EXPECT_EQ(RunPass(steps),
              "finish 7 a brief Activated\n" + c.saveLines + "finish 8 next Activated\n");
    // The one added is the save of record 8.
    ASSERT_EQ(steps.saved.size(), c.saves + 1);
    // The first attempt carries the page's text; the second, checked below, goes back to the
    // content as read, so the pass must keep that until the save is settled.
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
  // The first record leaves a long text and a brief behind. The second, whose page gives only "x",
  // would show either one if the working values were not reset.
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
  // With an empty URL and empty content each record still goes to the fetch, which fails here, and
  // is then saved as deactivated.
  for (int64_t id : {4, 9, 12}) steps.batch.push_back(TNew{id, "", "", "Pending", ""});
  std::string out = RunPass(steps);
  // Three entries mean that an empty URL is passed on to the fetch rather than skipped.
  EXPECT_EQ(steps.fetched, (std::vector<std::string>{"", "", ""}));
  ASSERT_EQ(steps.saved.size(), 3u);
  EXPECT_EQ(steps.saved[0].ID, 4);
  EXPECT_EQ(steps.saved[2].ID, 12);
  EXPECT_NE(out.find("finish 12  Deactivated\n"), std::string::npos);
}

}  // namespace
