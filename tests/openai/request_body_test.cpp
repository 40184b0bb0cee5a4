// The request body, byte for byte.
#include "openai/request_body.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace openai {
namespace {

// Pins down the JSON that WriteRequestBody produces and holds StreamRequestBody to the same bytes.
// The table gives the escaped form of single texts, and the streaming test runs the same texts
// again, with two long ones, through readers of several sizes. The written body is the measure for
// the streamed one, so a change of the escaping has to show in the table first.
std::string BodyFor(const std::string& content) {
  return WriteRequestBody(ChatCompletionRequest{"gpt-3.5-turbo", {ChatMessage{"user", content}}});
}

// The content member as written, between the quotation marks.
std::string WrittenContent(const std::string& content) {
  const std::string head = R"({"model":"gpt-3.5-turbo","messages":[{"role":"user","content":")";
  const std::string tail = R"("}]})";
  std::string body = BodyFor(content);
  // These checks are not fatal because the function returns a value, and googletest's ASSERT
  // macros work only in functions that return void.
  EXPECT_EQ(body.substr(0, head.size()), head);
  EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
  return body.substr(head.size(), body.size() - head.size() - tail.size());
}

TEST(RequestBodyTest, HasExactlyModelThenOneMessageWithRoleThenContent) {
  EXPECT_EQ(BodyFor(""), R"({"model":"gpt-3.5-turbo","messages":[{"role":"user","content":""}]})");
}

struct EscapeCase {
  const char* name;
  std::string text;
  std::string written;
};

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, WritesTheTextAsTheTableSays) {
  EXPECT_EQ(WrittenContent(GetParam().text), GetParam().written);
}

const EscapeCase kEscapeCases[] = {
    {"QuoteAndBackslash", "a\"b\\c", R"(a\"b\\c)"},
    {"LineFeedReturnTab", "\n\r\t", R"(\n\r\t)"},
    {"OtherControlBytesInLowerCaseHex", std::string("\x00\x01\x08\x0c\x1b\x1f", 6),
     R"(\u0000\u0001\u0008\u000c\u001b\u001f)"},
    {"DeleteUnchanged", "\x7f", "\x7f"},
    {"HtmlSpecials", "<a href='x'>&amp;</a>", R"(\u003ca href='x'\u003e\u0026amp;\u003c/a\u003e)"},
    {"LineAndParagraphSeparators", "a\u2028b\u2029c", R"(a\u2028b\u2029c)"},
    {"NeighboursOfTheSeparatorsUnchanged", "\u2027\u202a", "\u2027\u202a"},
    {"ChineseAndFullwidthPunctuationUnchanged", "中文，摘要。", "中文，摘要。"},
    {"EdgesOfEachLengthUnchanged",
     "\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf"
     "\xbf",
     "\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf"
     "\xbf"},
    {"ReplacementCharacterItselfUnchanged", "\xef\xbf\xbd", "\xef\xbf\xbd"},
    {"StrayContinuationByte", "a\x80z", R"(a\ufffdz)"},
    {"LeadBytesThatNeverStartASequence", "\xc0\xc1\xf5\xff", R"(\ufffd\ufffd\ufffd\ufffd)"},
    {"OverlongTwoByteSlash", "\xc0\xaf", R"(\ufffd\ufffd)"},
    {"OverlongThreeByte", "\xe0\x80\xaf", R"(\ufffd\ufffd\ufffd)"},
    {"OverlongFourByte", "\xf0\x80\x80\xaf", R"(\ufffd\ufffd\ufffd\ufffd)"},
    {"Surrogate", "\xed\xa0\x80", R"(\ufffd\ufffd\ufffd)"},
    {"AboveTheLastCodePoint", "\xf4\x90\x80\x80", R"(\ufffd\ufffd\ufffd\ufffd)"},
    {"TruncatedAtTheEnd", "\xe4\xb8", R"(\ufffd\ufffd)"},
    {"TruncatedBeforeAscii", "\xf0\x9f\x98x", R"(\ufffd\ufffd\ufffdx)"},
    {"TruncatedBeforeAValidCharacter", "\xe4\xe4\xb8\xad", "\\ufffd中"},
    {"InvalidByteBeforeAnEscapedOne", "\xff<", R"(\ufffd\u003c)"},
};

INSTANTIATE_TEST_SUITE_P(Texts, EscapeTest, testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The body as the client reads it, `room` bytes at a time at most.
std::string ReadAll(const net::BodySource& source, size_t room) {
  // Each call opens a reader of its own, so one source can be read from the start again and again.
  std::unique_ptr<net::BodyReader> reader = source.Open();
  // The buffer keeps its full size; only the first n bytes of it are fresh after a read, and 0
  // ends the body.
  std::string body, piece(room, '\0');
  while (size_t n = reader->Read(piece.data(), room)) body.append(piece, 0, n);
  return body;
}

// The streamed body is the written one byte for byte, whatever the pieces it
// is read in, each time it is read; its size is known before.
TEST(StreamedBodyTest, IsTheWrittenBodyReadInAnyPieces) {
  std::vector<std::string> texts;
  for (const EscapeCase& c : kEscapeCases) texts.push_back(c.text);
  // Longer than the chunk the body escapes at a time, with every kind of
  // unit across the chunk's edges.
  std::string mixed;
  while (mixed.size() < 300'000) mixed += "ab\x01中\xe2\x80\xa8<\xff\"\n";
  texts.push_back(mixed);
  texts.push_back(std::string(200'000, '\x02'));
  for (const std::string& text : texts) {
    const std::string written = BodyFor(text);
    std::shared_ptr<const net::BodySource> body =
        StreamRequestBody("gpt-3.5-turbo", "user", {text});
    EXPECT_EQ(body->size(), written.size());
    // With room for one byte every escape and every character is split between reads; 7 keeps
    // shifting against the six bytes of an escape.
    for (size_t room : {size_t{1}, size_t{7}, size_t{16384}, size_t{1} << 20}) {
      EXPECT_EQ(ReadAll(*body, room), written) << room;
    }
  }
}

TEST(StreamedBodyTest, TextsAreJoined) {
  // Bytes that need escapes stand on both sides of the joint. The model's name holds a quotation
  // mark, so it has to be escaped as well.
  const std::string article = "中文 <news>\x01", suffix = "\r\n通过以上内容";
  std::shared_ptr<const net::BodySource> body =
      StreamRequestBody("m\"x", "user", {article, suffix});
  EXPECT_EQ(ReadAll(*body, 5), WriteRequestBody(ChatCompletionRequest{
                                   "m\"x", {ChatMessage{"user", article + suffix}}}));
}

}  // namespace
}  // namespace openai
