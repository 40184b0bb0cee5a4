// The batch select and the save against a real MariaDB server: what they
// read, what they store, what they send and what they log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"

namespace store_test {
namespace {

using ::testing::ElementsAre;

// The select with its limit filled in, as both the failure entries and the Execute line of Sent()
// give it. The prepared text still has LIMIT ?, so the two forms are checked separately. It fits a
// call with limit 100.
constexpr const char* kSelectShown =
    "SELECT * FROM `t_news` WHERE status='Pending' ORDER BY id asc LIMIT 100";
// The update as prepared, before any value is filled in. The four texts come first and the id
// last, so the values must be bound in that order.
constexpr const char* kUpdateText =
    "UPDATE `t_news` SET `url`=?,`brief`=?,`status`=?,`content`=? WHERE `id` = ?";
// The id is in the insert list, so a duplicate key leads to the update branch. That branch leaves
// the id alone, and RETURNING gives back the id of the row written.
constexpr const char* kUpsertReturningText =
    "INSERT INTO `t_news` (`url`,`brief`,`status`,`content`,`id`) VALUES (?,?,?,?,?) ON "
    "DUPLICATE KEY UPDATE "
    "`url`=VALUES(`url`),`brief`=VALUES(`brief`),`status`=VALUES(`status`),`content`=VALUES("
    "`content`) RETURNING `id`";

model::TNew Record(int64_t id, std::string brief, std::string status = "Activated") {
  model::TNew record;
  record.ID = id;
  record.Url = "http://news.example/" + std::to_string(id);
  record.Brief = std::move(brief);
  record.Status = std::move(status);
  record.Content = "body " + std::to_string(id);
  return record;
}

// Keeps the order of the records, so comparing the result checks the sort order as well as which
// rows came back.
std::vector<int64_t> Ids(const std::vector<model::TNew>& records) {
  std::vector<int64_t> ids;
  for (const auto& r : records) ids.push_back(r.ID);
  return ids;
}

// The server's count of long-data requests so far.
int LongDataRequests(testsupport::MariaDbServer& server) {
  // The count is for the whole server and keeps growing, so callers compare two readings. Each row
  // is a name and a value, hence column 1. A missing row or a NULL value gives -1.
  auto rows = server.Query("SHOW GLOBAL STATUS LIKE 'Com_stmt_send_long_data'");
  return rows.empty() ? -1 : std::stoi(rows[0][1].value_or("-1"));
}

using SelectTest = StoreTest;

TEST_F(SelectTest, GivesTheLowestHundredPendingRowsInOrder) {
  // 150 pending rows with ids 3, 6, 9, ... inserted out of order, and other
  // statuses in between that must not count towards the limit.
  std::vector<std::string> rows;
  // Goes down from 450 and 451 to 3 and 4, so rows in insertion order would fail the test. Each
  // pending row 3i is followed in id order by an activated one, 3i+1.
  for (int i = 150; i >= 1; --i) {
    rows.push_back(std::to_string(3 * i) + ",'u','','Pending','c'");
    rows.push_back(std::to_string(3 * i + 1) + ",'u','b','Activated','c'");
  }
  std::string insert = "INSERT INTO t_news (id,url,brief,status,content) VALUES ";
  for (size_t i = 0; i < rows.size(); ++i)
    insert.append(i ? ",(" : "(").append(rows[i]).append(")");
  Sql(insert);
  auto handle = OpenHandle();
  // The list of sent statements is compared whole below, so it must start empty after the handle
  // is open.
  ForgetSent();

  Console console;
  db::Selected selected = handle->SelectPending(100, std::source_location::current());
  console.Stop();

  ASSERT_FALSE(selected.error) << selected.error->text;
  std::vector<int64_t> expected;
  // Expects 3 to 300. If the activated rows counted towards the limit, the first hundred rows
  // would be ids 3 to 151, and just fifty of them pending.
  for (int i = 1; i <= 100; ++i) expected.push_back(3 * i);
  EXPECT_EQ(Ids(selected.records), expected);
  EXPECT_EQ(console.out(), "");  // quick and fine: nothing logged
  EXPECT_THAT(Sent(), ElementsAre("Prepare SELECT * FROM `t_news` WHERE status='Pending' ORDER BY "
                                  "id asc LIMIT ?",
                                  "Execute " + std::string(kSelectShown), "Close stmt "));
}

TEST_F(SelectTest, ReadsNullsAsEmptyAndDropsExtraColumns) {
  // The select asks for *, so the added columns come back too. Url2 begins like url and holds 7
  // while url is NULL, so the empty Url below also shows that the two are not mixed up.
  Sql("ALTER TABLE t_news ADD COLUMN created DATETIME NOT NULL DEFAULT '2020-01-02 03:04:05',"
      " ADD COLUMN Url2 INT DEFAULT 7");
  Sql("INSERT INTO t_news (id,url,brief,status,content) VALUES (5,NULL,NULL,'Pending',NULL)");
  auto handle = OpenHandle();
  db::Selected selected = handle->SelectPending(100, std::source_location::current());
  ASSERT_FALSE(selected.error) << selected.error->text;
  ASSERT_EQ(selected.records.size(), 1u);
  const model::TNew& r = selected.records[0];
  EXPECT_EQ(r.ID, 5);
  EXPECT_EQ(r.Url, "");
  EXPECT_EQ(r.Brief, "");
  EXPECT_EQ(r.Status, "Pending");
  EXPECT_EQ(r.Content, "");
}

TEST_F(SelectTest, StatusCollationDecidesWhichSpellingsMatch) {
  struct Case {
    // The ids expected, in order. 'PENDING ' matches under the case-insensitive collation because
    // trailing spaces do not count in its comparison; 'Pendin' is a different word under both.
    const char* collation;
    std::vector<int64_t> selected;
  };
  for (const Case& c : {Case{"utf8mb4_general_ci", {1, 2, 3}}, Case{"utf8mb4_bin", {1}}}) {
    SCOPED_TRACE(c.collation);
    // Both cases insert the same ids and change the column's collation, so each starts from a
    // newly made table.
    Sql("DROP TABLE t_news");
    Sql(std::string(kNewsTable));
    Sql(std::string("ALTER TABLE t_news MODIFY status VARCHAR(16) COLLATE ") + c.collation);
    Sql("INSERT INTO t_news (id,status) VALUES (1,'Pending'),(2,'pending'),(3,'PENDING '),"
        "(4,'Pendin')");
    auto handle = OpenHandle();
    db::Selected selected = handle->SelectPending(100, std::source_location::current());
    ASSERT_FALSE(selected.error) << selected.error->text;
    EXPECT_EQ(Ids(selected.records), c.selected);
    // A case-insensitive match is saved like any other.
    if (selected.records.size() > 1) {
      // This is id 2, stored as 'pending'. The update finds its row by id, so the spelling of the
      // old status plays no part in the save.
      model::TNew second = selected.records[1];
      second.Status = "Activated";
      EXPECT_FALSE(handle->Save(second, std::source_location::current()));
      EXPECT_EQ(Value("SELECT status FROM rental.t_news WHERE id=2"), "Activated");
    }
  }
}

// REPEAT builds the long texts on the server, which keeps the insert itself short. Content 2 is 3
// * 2,000,000 = 6,000,000 bytes, against 4,194,304 in 4 MiB. The short row after it would show
// leftovers of the long one.
TEST_F(SelectTest, ReadsTextsOfAnyLengthWhole) {
  // Longer than any first guess of a buffer, and longer than the 4 MiB the
  // client ever sends in one request.
  Sql("INSERT INTO t_news (id,url,status,content) VALUES (1,'u','Pending',REPEAT('a',300)),"
      "(2,REPEAT('u',500),'Pending',REPEAT('xyz',2000000)),(3,'u','Pending','short')");
  auto handle = OpenHandle();
  db::Selected selected = handle->SelectPending(100, std::source_location::current());
  ASSERT_FALSE(selected.error) << selected.error->text;
  ASSERT_EQ(selected.records.size(), 3u);
  EXPECT_EQ(selected.records[0].Content, std::string(300, 'a'));
  EXPECT_EQ(selected.records[1].Url, std::string(500, 'u'));
  // Three different letters in turn also reveal pieces joined in the wrong place, which a run of
  // one letter would hide as long as the length was right.
  std::string xyz;
  for (int i = 0; i < 2000000; ++i) xyz += "xyz";
  EXPECT_EQ(selected.records[1].Content, xyz);
  EXPECT_EQ(selected.records[2].Content, "short");
}

TEST_F(SelectTest, FailureIsLoggedAndGivesNoRecords) {
  // The table goes before the handle is opened, so this also shows that opening does not need the
  // table: the failure comes from the select.
  Sql("DROP TABLE t_news");
  auto handle = OpenHandle();
  Console console;
  // The same location goes to the call and to the expected entry, because the log names the place
  // the caller passed in.
  auto where = std::source_location::current();
  db::Selected selected = handle->SelectPending(100, where);
  console.Stop();
  ASSERT_TRUE(selected.error);
  const std::string error = "Error 1146 (42S02): Table 'rental.t_news' doesn't exist";
  EXPECT_EQ(selected.error->text, error);
  EXPECT_TRUE(selected.records.empty());
  EXPECT_EQ(Masked(console.out()), FailureEntry(where, error, 0, kSelectShown));
}

// The ids are text here, so they sort as text: '1', '3', 'x', 'y'. The first two convert, 'x'
// stops the reading, and the error names 'x' and not 'y'.
TEST_F(SelectTest, StopsAtAnIdThatIsNotASigned64BitInteger) {
  Sql("DROP TABLE t_news");
  Sql("CREATE TABLE t_news (id VARCHAR(24) PRIMARY KEY, status VARCHAR(16))");
  Sql("INSERT INTO t_news VALUES ('1','Pending'),('3','Pending'),('x','Pending'),"
      "('y','Pending')");
  auto handle = OpenHandle();
  Console console;
  auto where = std::source_location::current();
  db::Selected selected = handle->SelectPending(100, where);
  console.Stop();
  ASSERT_TRUE(selected.error);
  const std::string error = "converting column \"id\": \"x\" is not a signed 64-bit integer";
  EXPECT_EQ(selected.error->text, error);
  // Records read before the bad row stay in the result beside the error, so a caller must look at
  // the error first and not take a filled list for success.
  EXPECT_EQ(Ids(selected.records), (std::vector<int64_t>{1, 3}));
  // The 2 is the number of records read before the failure; the entry for the missing table has 0
  // there.
  EXPECT_EQ(Masked(console.out()), FailureEntry(where, error, 2, kSelectShown));
}

using SaveTest = StoreTest;

TEST_F(SaveTest, UpdatesTheRowInATransactionOfItsOwn) {
  Sql("INSERT INTO t_news (id,url,brief,status,content) VALUES (7,'old',NULL,'Pending','x')");
  auto handle = OpenHandle();
  ForgetSent();
  model::TNew record = Record(7, "摘要");

  Console console;
  EXPECT_FALSE(handle->Save(record, std::source_location::current()));
  console.Stop();

  EXPECT_EQ(console.out(), "");
  // CONCAT_WS skips NULLs, so a brief still NULL would leave three parts instead of four and fail
  // the comparison.
  EXPECT_EQ(Value("SELECT CONCAT_WS('|',url,brief,status,content) FROM rental.t_news WHERE id=7"),
            "http://news.example/7|摘要|Activated|body 7");
  // One changed row is enough to end the save: five entries, with no insert-or-update after the
  // COMMIT.
  EXPECT_THAT(Sent(), ElementsAre("Query START TRANSACTION", std::string("Prepare ") + kUpdateText,
                                  "Execute UPDATE `t_news` SET `url`='http://news.example/7',"
                                  "`brief`='摘要',`status`='Activated',`content`='body 7' "
                                  "WHERE `id` = 7",
                                  "Close stmt ", "Query COMMIT"));
}

TEST_F(SaveTest, StoresTextsByteForByte) {
  // Values are bound, never spliced: quotes, backslashes and question marks
  // arrive as they are, and an empty text stays an empty text, not NULL.
  const std::vector<std::string> briefs = {"it's a \\ back'slash? or two??", "",
                                           "'; DROP TABLE t_news; --"};
  for (const std::string& brief : briefs) {
    SCOPED_TRACE(brief);
    // The brief starts as NULL each time, so finding it not NULL afterwards proves that the save
    // wrote it, even when the text is empty.
    Sql("DELETE FROM t_news; INSERT INTO t_news (id,brief,status) VALUES (3,NULL,'Pending')");
    auto handle = OpenHandle();
    model::TNew record = Record(3, brief);
    ASSERT_FALSE(handle->Save(record, std::source_location::current()));
    EXPECT_EQ(Value("SELECT brief IS NULL FROM rental.t_news WHERE id=3"), "0");
    EXPECT_EQ(Value("SELECT brief FROM rental.t_news WHERE id=3"), brief);
    // One row left means that the DROP TABLE text was stored and not run, and that the save added
    // no second row.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM rental.t_news"), "1");
  }
}

TEST_F(SaveTest, LeavesOtherColumnsAlone) {
  Sql("ALTER TABLE t_news ADD COLUMN created DATETIME NOT NULL DEFAULT '2020-01-02 03:04:05'");
  // The date differs from the column's default on purpose. Had the save replaced the whole row,
  // created would have gone back to 2020-01-02 03:04:05.
  Sql("INSERT INTO t_news (id,status,created) VALUES (4,'Pending','2011-11-11 11:11:11')");
  auto handle = OpenHandle();
  model::TNew record = Record(4, "brief");
  ASSERT_FALSE(handle->Save(record, std::source_location::current()));
  EXPECT_EQ(Value("SELECT created FROM rental.t_news WHERE id=4"), "2011-11-11 11:11:11");
  EXPECT_EQ(Value("SELECT status FROM rental.t_news WHERE id=4"), "Activated");
}

// The select still works, since * takes whatever columns there are and Content stays empty. The
// update names content itself, so the server refuses it for each record.
TEST_F(SaveTest, TableWithoutContentFailsEverySave) {
  Sql("ALTER TABLE t_news DROP COLUMN content");
  Sql("INSERT INTO t_news (id,url,status) VALUES (1,'u','Pending'),(2,'v','Pending')");
  auto handle = OpenHandle();
  db::Selected selected = handle->SelectPending(100, std::source_location::current());
  ASSERT_FALSE(selected.error) << selected.error->text;
  ASSERT_EQ(selected.records.size(), 2u);
  EXPECT_EQ(selected.records[0].Content, "");

  const std::string error = "Error 1054 (42S22): Unknown column 'content' in 'SET'";
  // Both records go through the same handle, so the second round also shows that a failed save
  // leaves the handle able to send the next one.
  for (model::TNew record : selected.records) {
    record.Brief = "b";
    record.Status = "Activated";
    Console console;
    auto where = std::source_location::current();
    base::MaybeError saved = handle->Save(record, where);
    console.Stop();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->text, error);
    EXPECT_EQ(Masked(console.out()),
              FailureEntry(where, error, 0,
                           "UPDATE `t_news` SET `url`='" + record.Url +
                               "',`brief`='b',`status`='Activated',`content`='' WHERE `id` = " +
                               std::to_string(record.ID)));
  }
  // Neither row left "Pending", so a later select would return both again.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM rental.t_news WHERE status='Pending'"), "2");
}

TEST_F(SaveTest, TooLongBriefDependsOnTheSqlMode) {
  Sql("ALTER TABLE t_news MODIFY brief VARCHAR(10)");
  struct Case {
    const char* sql_mode;
    bool saved;
  };
  for (const Case& c : {Case{"STRICT_TRANS_TABLES", false}, Case{"", true}}) {
    SCOPED_TRACE(c.sql_mode);
    // A global mode applies to connections made after it is set, so this must come before
    // OpenHandle().
    ASSERT_EQ(server().Execute(std::string("SET GLOBAL sql_mode='") + c.sql_mode + "'"), "");
    Sql("DELETE FROM t_news; INSERT INTO t_news (id,status) VALUES (9,'Pending')");
    auto handle = OpenHandle();  // a new connection takes the new mode
    model::TNew record = Record(9, "a brief of more than ten bytes");
    Console console;
    auto where = std::source_location::current();
    base::MaybeError saved = handle->Save(record, where);
    console.Stop();
    if (c.saved) {
      EXPECT_FALSE(saved) << saved->text;
      // "a brief of" is the first ten characters. Without strict mode the server cuts the text,
      // and the save counts as a success with nothing logged.
      EXPECT_EQ(Value("SELECT CONCAT(brief,'|',status) FROM rental.t_news WHERE id=9"),
                "a brief of|Activated");
      EXPECT_EQ(console.out(), "");
    } else {
      ASSERT_TRUE(saved);
      const std::string error = "Error 1406 (22001): Data too long for column 'brief' at row 1";
      EXPECT_EQ(saved->text, error);
      // CONCAT gives NULL as soon as one part is NULL, so IFNULL is needed to show the untouched
      // brief next to the status.
      EXPECT_EQ(Value("SELECT CONCAT(IFNULL(brief,'NULL'),'|',status) FROM rental.t_news"),
                "NULL|Pending");
      EXPECT_EQ(Masked(console.out()),
                FailureEntry(where, error, 0,
                             "UPDATE `t_news` SET `url`='http://news.example/9',`brief`='a brief "
                             "of more than ten bytes',`status`='Activated',`content`='body 9' "
                             "WHERE `id` = 9"));
      // The failed statement ends its transaction with a rollback and is not followed by the
      // insert-or-update, which is for an update that ran and changed no row.
      EXPECT_EQ(Sent().back(), "Query ROLLBACK");
    }
  }
}

TEST_F(SaveTest, RowDeletedSinceTheSelectIsCreatedAgain) {
  Sql("ALTER TABLE t_news ADD COLUMN lang VARCHAR(8) NOT NULL DEFAULT 'zh'");
  Sql("INSERT INTO t_news (id,status,lang) VALUES (12,'Pending','en')");
  auto handle = OpenHandle();
  db::Selected selected = handle->SelectPending(100, std::source_location::current());
  ASSERT_EQ(selected.records.size(), 1u);
  Sql("DELETE FROM t_news WHERE id=12");
  ForgetSent();

  model::TNew record = Record(12, "brief");
  Console console;
  EXPECT_FALSE(handle->Save(record, std::source_location::current()));
  console.Stop();
  EXPECT_EQ(console.out(), "");
  EXPECT_EQ(record.ID, 12);
  // lang was 'en' in the deleted row and is now the default 'zh'. The record does not carry that
  // column, so its old value cannot come back.
  EXPECT_EQ(Value("SELECT CONCAT_WS('|',id,url,brief,status,content,lang) FROM rental.t_news"),
            "12|http://news.example/12|brief|Activated|body 12|zh");
  // Two transactions: the update that found nothing, then the insert-or-update
  // in its returning form (this server is MariaDB 10.11).
  std::vector<std::string> sent = Sent();
  // Entries 0 to 4 are the update's transaction and 5 to 9 the second one, each made of START
  // TRANSACTION, Prepare, Execute, Close stmt and COMMIT.
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[4], "Query COMMIT");
  EXPECT_EQ(sent[5], "Query START TRANSACTION");
  EXPECT_EQ(sent[6], std::string("Prepare ") + kUpsertReturningText);
  EXPECT_EQ(sent[8], "Close stmt ");
  EXPECT_EQ(sent[9], "Query COMMIT");
}

TEST_F(SaveTest, RowAlreadyHoldingTheValuesIsSavedThroughTheFallback) {
  // The server counts changed rows, not matched ones: an update that changes
  // nothing reports 0, and the insert-or-update then runs and changes nothing.
  Sql("INSERT INTO t_news (id,url,brief,status,content) VALUES "
      "(8,'http://news.example/8','b','Activated','body 8')");
  auto handle = OpenHandle();
  ForgetSent();
  // Record(8, "b") yields exactly the four texts just inserted, so the update finds its row but
  // changes nothing.
  model::TNew record = Record(8, "b");
  EXPECT_FALSE(handle->Save(record, std::source_location::current()));
  // The insert meets the existing key 8 and turns into an update, so no second row appears.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM rental.t_news"), "1");
  EXPECT_EQ(record.ID, 8);
  std::vector<std::string> sent = Sent();
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[6], std::string("Prepare ") + kUpsertReturningText);
}

TEST_F(SaveTest, RecordWithIdZeroUpdatesItsOwnRow) {
  // A row read with id 0 must leave "Pending" like any other; inserting a
  // fresh row instead would leave it to be selected, and copied, on every run.
  for (const char* table :
       {"CREATE TABLE t_news (id BIGINT NOT NULL PRIMARY KEY, url TEXT, brief TEXT,"
        " status VARCHAR(16), content TEXT)",
        "CREATE TABLE t_news (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, url TEXT, brief TEXT,"
        " status VARCHAR(16), content TEXT)"}) {
    SCOPED_TRACE(table);
    Sql("DROP TABLE t_news");
    Sql(table);
    // Without this mode the server would replace a 0 in an auto-increment column with the next
    // number. It is set for the inserting session alone, so the handle does not work under it.
    Sql("SET SESSION sql_mode='NO_AUTO_VALUE_ON_ZERO'; INSERT INTO t_news (id,status) VALUES "
        "(0,'Pending'),(1,'Pending')");
    auto handle = OpenHandle();
    db::Selected selected = handle->SelectPending(100, std::source_location::current());
    ASSERT_EQ(Ids(selected.records), (std::vector<int64_t>{0, 1}));
    model::TNew record = selected.records[0];
    record.Brief = "zero";
    record.Status = "Activated";
    EXPECT_FALSE(handle->Save(record, std::source_location::current()));
    EXPECT_EQ(record.ID, 0);
    EXPECT_EQ(Value("SELECT CONCAT(id,'|',brief,'|',status) FROM rental.t_news WHERE id=0"),
              "0|zero|Activated");
    // Still two rows: the save changed row 0 in place and did not add a copy under a new id.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM rental.t_news"), "2");
    EXPECT_EQ(Ids(handle->SelectPending(100, std::source_location::current()).records),
              (std::vector<int64_t>{1}));
  }
}

TEST_F(SaveTest, RecordWithIdZeroWhoseRowIsGoneGetsTheIdTheServerReturns) {
  // Like any row deleted since the select, it is created again; for id 0 an
  // auto-increment key gives it a new id, which the returning form reports.
  Sql("INSERT INTO t_news (id,status) VALUES (40,'Activated')");
  auto handle = OpenHandle();
  model::TNew record = Record(0, "brief");
  EXPECT_FALSE(handle->Save(record, std::source_location::current()));
  // Save writes the id back into the record it is given, so the caller's record names the row that
  // now exists.
  EXPECT_EQ(record.ID, 41);
  EXPECT_EQ(Value("SELECT CONCAT(brief,'|',status) FROM rental.t_news WHERE id=41"),
            "brief|Activated");
}

TEST_F(SaveTest, LongTextsGoAheadAsLongData) {
  // A text of 699,050 bytes or more (4 MiB / 6) travels with the long-data
  // command, in pieces of less than 4 MiB; a shorter one inside the execute.
  struct Case {
    // 4 MiB is 4,194,304 bytes, and a sixth of it, rounded down, is 699,050; the first two sizes
    // sit on either side of that limit. 5,000,000 bytes do not fit in one piece, hence two
    // requests.
    size_t size;
    int long_data_requests;
  };
  for (const Case& c : {Case{699'049, 0}, Case{699'050, 1}, Case{700'000, 1}, Case{5'000'000, 2}}) {
    SCOPED_TRACE(c.size);
    Sql("DELETE FROM t_news; INSERT INTO t_news (id,status) VALUES (1,'Pending')");
    auto handle = OpenHandle();
    model::TNew record = Record(1, "b");
    record.Content.clear();
    // The letters run through the alphabet, so pieces lost, repeated or swapped would change the
    // stored text. The other texts of the record are short, so the requests counted come from
    // content alone.
    for (size_t i = 0; record.Content.size() < c.size; ++i) record.Content += char('a' + i % 26);
    ForgetSent();
    const int before = LongDataRequests(server());
    Console console;  // a slow save of megabytes would fill the output
    ASSERT_FALSE(handle->Save(record, std::source_location::current()));
    console.Stop();
    EXPECT_EQ(LongDataRequests(server()) - before, c.long_data_requests);
    EXPECT_EQ(Value("SELECT content FROM rental.t_news WHERE id=1"), record.Content);
    // The statement text stays the same.
    EXPECT_EQ(Sent().at(1), std::string("Prepare ") + kUpdateText);
  }
}

}  // namespace
}  // namespace store_test
