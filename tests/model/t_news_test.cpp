#include "model/t_news.h"

#include <gtest/gtest.h>

namespace model {
namespace {

TEST(TNewTest, NamesItsTable) {
  EXPECT_EQ(TNew{}.TableName(), "t_news");
  TNew record;
  record.ID = 7;
  record.Url = "u";
  EXPECT_EQ(record.TableName(), "t_news");
}

TEST(ReadRowTest, FillsFieldsByColumnName) {
  TNew record;
  auto error = ReadRow({{"id", "42"},
                        {"url", "http://a/"},
                        {"brief", "b"},
                        {"status", "Pending"},
                        {"content", "c"},
                        {"created_at", "2026-01-01"}},
                       record);
  EXPECT_FALSE(error);
  EXPECT_EQ(record.ID, 42);
  EXPECT_EQ(record.Url, "http://a/");
  EXPECT_EQ(record.Brief, "b");
  EXPECT_EQ(record.Status, "Pending");
  EXPECT_EQ(record.Content, "c");
}

TEST(ReadRowTest, NullGivesEmptyValue) {
  TNew record;
  record.Brief = "left over";
  EXPECT_FALSE(ReadRow({{"id", "-3"}, {"brief", std::nullopt}, {"content", std::nullopt}}, record));
  EXPECT_EQ(record.ID, -3);
  EXPECT_EQ(record.Brief, "");
  EXPECT_EQ(record.Content, "");
}

TEST(ReadRowTest, AcceptsFieldNamesExactlyAndDropsOthers) {
  TNew record;
  EXPECT_FALSE(ReadRow({{"ID", "5"},
                        {"Url", "x"},
                        {"URL", "wrong case"},
                        {"Status", "s"},
                        {"CONTENT", "dropped"},
                        {"Brief", "b"}},
                       record));
  EXPECT_EQ(record.ID, 5);
  EXPECT_EQ(record.Url, "x");
  EXPECT_EQ(record.Status, "s");
  EXPECT_EQ(record.Brief, "b");
  EXPECT_EQ(record.Content, "");
}

TEST(ReadRowTest, MissingColumnsKeepEmptyValues) {
  TNew record{.ID = 9, .Url = "old", .Brief = "old", .Status = "old", .Content = "old"};
  EXPECT_FALSE(ReadRow({{"url", "new"}}, record));
  EXPECT_EQ(record.ID, 0);
  EXPECT_EQ(record.Url, "new");
  EXPECT_EQ(record.Brief, "");
  EXPECT_EQ(record.Content, "");
}

TEST(ReadRowTest, BadIdIsAnErrorButOtherFieldsAreRead) {
  for (std::string_view bad : {"abc", "12x", "", "99999999999999999999"}) {
    TNew record;
    auto error = ReadRow({{"id", bad}, {"url", "u"}}, record);
    ASSERT_TRUE(error) << bad;
    EXPECT_NE(error->text.find("id"), std::string::npos);
    EXPECT_EQ(record.Url, "u");
  }
}

}  // namespace
}  // namespace model
