// Encoding labels, the sniffing of a page's declared encoding and the
// decoding of legacy pages to UTF-8.
#include <iconv.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "html/decode.h"
#include "html/encoding_detect.h"
#include "html/encoding_labels.h"
#include "html/encoding_sniff.h"
#include "html/head_declaration.h"
#include "support/encode.h"

namespace html {
namespace {

using testsupport::Encode;

// Joins `times` copies of `piece`; zero gives an empty string.
std::string Repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Turns "no encoding" into a word of its own, so the tables below can expect it like any name and
// a failing test prints something readable.
std::string NameOf(std::optional<Encoding> encoding) {
  return encoding ? std::string(EncodingName(*encoding)) : "(none)";
}

// Several labels lead to one encoding, and the answer is the encoding's name, not the label:
// "latin1" and "US-ASCII" both give windows-1252. Letter case and white space around the label do
// not matter, but a space inside it or a trailing ";" makes it unknown.
TEST(EncodingLabels, NameTheStandardsEncodings) {
  const std::pair<const char*, const char*> cases[] = {
      {"gb2312", "GBK"},
      {" GBK\t", "GBK"},
      {"x-gbk", "GBK"},
      {"chinese", "GBK"},
      {"csgb2312", "GBK"},
      {"iso-ir-58", "GBK"},
      {"gb_2312-80", "GBK"},
      {"GB18030", "gb18030"},
      {"big5-hkscs", "Big5"},
      {"cn-big5", "Big5"},
      {"sjis", "Shift_JIS"},
      {"ms932", "Shift_JIS"},
      {"x-euc-jp", "EUC-JP"},
      {"ks_c_5601-1987", "EUC-KR"},
      {"latin1", "windows-1252"},
      {"US-ASCII", "windows-1252"},
      {"iso-8859-1", "windows-1252"},
      {"iso-8859-9", "windows-1254"},
      {"tis-620", "windows-874"},
      {"koi8-ru", "KOI8-U"},
      {"utf8", "UTF-8"},
      {"unicode-1-1-utf-8", "UTF-8"},
      {"utf-16", "UTF-16LE"},
      {"unicodefffe", "UTF-16BE"},
      {"iso-2022-kr", "replacement"},
      {"hz-gb-2312", "replacement"},
      {"x-user-defined", "x-user-defined"},
      {"", "(none)"},
      {"gb 2312", "(none)"},
      {"utf-9", "(none)"},
      {"gbk;", "(none)"},
  };
  for (const auto& [label, name] : cases) EXPECT_EQ(NameOf(EncodingForLabel(label)), name) << label;
}

// The look-up is a binary search over the generated table, and each
// converter name is handed to iconv: a wrong one would leave an encoding
// undecoded without a word.
TEST(EncodingLabels, TableIsSortedAndEveryConverterOpens) {
  // Each label must be strictly less than the next, so a duplicate fails here just as a wrong
  // order does. The loop starts at 1 because each step looks back at the entry before.
  for (size_t i = 1; i < kEncodingLabelCount; ++i) {
    EXPECT_LT(kEncodingLabels[i - 1].label, kEncodingLabels[i].label);
  }
  // kXUserDefined is taken as the last encoding: one added after it in the enum would not be
  // checked until this bound is moved.
  for (size_t i = 0; i <= static_cast<size_t>(Encoding::kXUserDefined); ++i) {
    const EncodingInfo& info = kEncodingInfo[i];
    // An encoding without a converter name has nothing to open.
    if (info.iconv_name == nullptr) continue;
    const iconv_t converter = iconv_open("UTF-8", info.iconv_name);
    // iconv_open reports failure as -1 cast to iconv_t, not as null. The check does not stop the
    // test, so one run lists every name that fails, and only a converter that did open is closed.
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << info.name << " " << info.iconv_name;
    if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
  }
}

// The header is read by its own quoting rules: a ";" inside quotes does not end a parameter, and a
// backslash in quotes stands for the character after it, so "euc\-kr" is euc-kr. The first charset
// counts even when another follows. Unlike in a meta element, spaces around the "=" spoil the
// parameter.
TEST(EncodingSniff, ContentTypeCharsetParameter) {
  const std::pair<const char*, const char*> cases[] = {
      {"text/html; charset=gbk", "GBK"},
      {"text/html;charset=GB2312", "GBK"},
      {"text/html; charset=\"big5\"", "Big5"},
      {"text/html; q=\"a;b\"; charset=shift_jis ", "Shift_JIS"},
      {"text/html; charset=\"euc\\-kr\"", "EUC-KR"},
      {"text/html; Charset=latin1; charset=gbk", "windows-1252"},
      {"text/html; charset = gbk", "(none)"},
      {"text/html; charset=", "(none)"},
      {"text/html; charset=klingon", "(none)"},
      {"text/html", "(none)"},
      {"", "(none)"},
  };
  for (const auto& [type, name] : cases) {
    EXPECT_EQ(NameOf(EncodingFromContentType(type)), name) << type;
  }
}

TEST(EncodingSniff, PrescanFindsTheFirstMetaDeclaration) {
  const std::string filler(1024, ' ');
  const std::pair<std::string, const char*> cases[] = {
      {"<meta charset=gbk>", "GBK"},
      {"<META CHARSET='Big5'>", "Big5"},
      {"<meta charset=\"shift_jis\">", "Shift_JIS"},
      {"<meta  charset = euc-kr >", "EUC-KR"},
      {"<meta/charset=gbk>", "GBK"},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", "GBK"},
      {"<meta content='text/html;charset=\"big5\"' http-equiv=content-type>", "Big5"},
      {"<meta content=\"text/html; charset = euc-jp\" http-equiv=\"content-type\">", "EUC-JP"},
      // The content rule needs the pragma, and the first charset it finds.
      {"<meta content=\"text/html; charset=gbk\">", "(none)"},
      {"<meta http-equiv=refresh content=\"charset=gbk\">", "(none)"},
      {"<meta http-equiv=content-type content=\"charsetx; charset=koi8-r\">", "KOI8-R"},
      {"<meta http-equiv=content-type content=\"charset='big5\">", "(none)"},
      // The first declaration that names an encoding wins; unknown ones are
      // passed over, and so is a repeated attribute.
      {"<meta charset=big5><meta charset=gbk>", "Big5"},
      {"<meta charset=klingon><meta charset=gbk>", "GBK"},
      {"<meta charset=gbk charset=big5>", "GBK"},
      {"<meta charset=gbk content=\"charset=big5\" http-equiv=content-type>", "GBK"},
      // A charset attribute decides, even when it names nothing.
      {"<meta charset=klingon http-equiv=content-type content='charset=gbk'><meta charset=big5>",
       "Big5"},
      // UTF-16 in a page that could be read this far is a mistake: UTF-8.
      {"<meta charset=utf-16le>", "UTF-8"},
      {"<meta charset=x-user-defined>", "windows-1252"},
      // Comments and the insides of other tags are skipped.
      {"<!-- <meta charset=gbk> --><meta charset=big5>", "Big5"},
      {"<!--><meta charset=gbk>", "GBK"},
      {"<div title='<meta charset=gbk>'><meta charset=big5>", "Big5"},
      {"<!DOCTYPE html><?xml x?></p><meta charset=euc-jp>", "EUC-JP"},
      {"<metal charset=gbk>", "(none)"},
      {"<meta charset=gbk", "(none)"},
      // Only the first 1024 bytes are looked at.
      {filler + "<meta charset=gbk>", "(none)"},
      {filler.substr(0, 1000) + "<meta charset=gbk>", "GBK"},
      {filler.substr(0, 1010) + "<meta charset=gbk>", "(none)"},
      {std::string("<\0?\0x\0m\0l\0", 10), "UTF-16LE"},
      {"<p>no declaration</p>", "(none)"},
  };
  for (const auto& [page, name] : cases) EXPECT_EQ(NameOf(PrescanEncoding(page)), name) << page;
}

// Pages whose bytes are not UTF-8 pass over declarations of UTF-8 to the
// next one.
TEST(EncodingSniff, PrescanForLegacyBytesPassesOverUtf8AndReplacement) {
  // UTF-16 in a meta counts as UTF-8, so it is passed over in the same way. When no other
  // declaration follows, the answer is none and not UTF-8.
  const std::pair<std::string, const char*> cases[] = {
      {"<meta charset=utf-8><meta charset=gbk>", "GBK"},
      {"<meta charset=utf-16><meta charset=big5>", "Big5"},
      {"<meta charset=iso-2022-kr><meta charset=euc-kr>", "EUC-KR"},
      {"<meta http-equiv=content-type content='text/html; charset=utf-8'>", "(none)"},
      {"<meta charset=gbk><meta charset=utf-8>", "GBK"},
  };
  for (const auto& [page, name] : cases) {
    EXPECT_EQ(NameOf(PrescanEncoding(page, Declarations::kLegacy)), name) << page;
  }
  // Without the legacy argument the first case's page gives its first declaration, so it is the
  // argument that makes the difference.
  EXPECT_EQ(NameOf(PrescanEncoding("<meta charset=utf-8><meta charset=gbk>")), "UTF-8");
}

// What tree construction puts into the head counts, wherever it stands in
// the bytes; what it reads as text, a comment, template contents or body
// does not.
TEST(HeadDeclaration, FindsMetaElementsThatGoIntoTheHead) {
  const std::string filler(1100, 'x');
  // The meta after it starts before byte 1024 and ends after it.
  const std::string split = "<head><title>" + std::string(990, 'x') + "</title>";
  const std::pair<std::string, const char*> cases[] = {
      {"<head><title>" + filler + "</title><meta charset=gbk>", "GBK"},
      {split + "<meta charset=gbk>", "GBK"},
      {"<!DOCTYPE html><html><head><meta name=x content=" + filler +
           "><meta http-equiv=Content-Type content=\"text/html; charset=GB2312\">",
       "GBK"},
      {"<head><style>" + filler + "</style><link rel=a><META CHARSET=Big5>", "Big5"},
      // Head content after </head> goes back into the head.
      {"<head><title>" + filler + "</title></head><meta charset=euc-kr><body>", "EUC-KR"},
      {"<head><meta charset=klingon><meta charset=shift_jis>", "Shift_JIS"},
      // Here a charset that names nothing gives way to the pragma.
      {"<head><meta charset=klingon http-equiv=Content-Type content='charset=gbk'>", "GBK"},
      {"<head><meta charset=x-user-defined>", "windows-1252"},
      {"<head><meta charset=utf-16le>", "UTF-8"},
      {"<head><meta http-equiv=refresh content='charset=gbk'>", "(none)"},
      // Not in the head.
      {"<head><!-- " + filler + "<meta charset=gbk> -->", "(none)"},
      {"<head><script>" + filler + "'<meta charset=gbk>'</script>", "(none)"},
      {"<head><noscript>" + filler + "<meta charset=gbk></noscript>", "(none)"},
      {"<head><title>" + filler + "<meta charset=gbk></title>", "(none)"},
      {"<head><template>" + filler + "<meta charset=gbk></template>", "(none)"},
      {"<head><title>" + filler + "</title></head><body><meta charset=gbk>", "(none)"},
      {"<p>" + filler + "</p><meta charset=gbk>", "(none)"},
      {"<head><title>t</title><div>" + filler + "</div><meta charset=gbk>", "(none)"},
      {"<frameset><meta charset=gbk>", "(none)"},
  };
  for (const auto& [page, name] : cases) {
    EXPECT_EQ(NameOf(HeadMetaEncoding(page, Declarations::kAll)), name) << page.substr(0, 40);
  }
  ASSERT_LT(split.size(), kPrescanLength);
  ASSERT_GT(split.size() + std::string_view("<meta charset=gbk>").size(), kPrescanLength);
  EXPECT_EQ(NameOf(PrescanEncoding(split + "<meta charset=gbk>")), "(none)");
  const std::string two = "<head><meta charset=utf-8><title>t</title><meta charset=gbk>";
  EXPECT_EQ(NameOf(HeadMetaEncoding(two, Declarations::kAll)), "UTF-8");
  EXPECT_EQ(NameOf(HeadMetaEncoding(two, Declarations::kLegacy)), "GBK");
}

// The cases mark the threshold: four whole characters to one stray byte are still mostly UTF-8,
// three to one are not. Plain ASCII passes, and a long run of it does not outweigh legacy bytes
// further on. In the last case twice kMostlyUtf8Sample characters of good UTF-8 come first, so the
// GBK text behind them is not judged.
TEST(EncodingDetect, MostlyUtf8MeansAFewStrayBytes) {
  const std::pair<std::string, bool> cases[] = {
      {"plain ASCII", true},
      {"中文中文\xFF", true},
      {"中文中\xFF", false},
      {"\xE4\xB8 cut", false},
      {Encode("北京报道：今日天气晴朗，市民纷纷外出游玩。", "GBK"), false},
      {Encode("台北報導：今日天氣晴朗，市民紛紛外出遊玩。", "BIG5"), false},
      {"caf\xE9 cr\xE8me", false},
      // Judged on the first characters beyond ASCII, however far in.
      {std::string(70000, 'a') + Encode("北京报道：今日天气晴朗。", "GBK"), false},
      {Repeat("<p>中文", kMostlyUtf8Sample) + Encode(Repeat("<p>北京", 1000), "GBK"), true},
  };
  for (const auto& [bytes, want] : cases) {
    EXPECT_EQ(IsMostlyUtf8(bytes), want) << bytes;
  }
}

// The detector's names are not the labels of a page, so they have a mapping of their own. Some
// answers widen to the encoding that web pages are read with: UHC becomes EUC-KR and ISO-8859-1
// becomes windows-1252. An answer with no match gives none, not the nearest relative.
TEST(EncodingDetect, AnswersMapOntoTheStandardsEncodings) {
  const std::pair<const char*, const char*> cases[] = {
      {"GB18030", "gb18030"},
      {"BIG5", "Big5"},
      {"SHIFT_JIS", "Shift_JIS"},
      {"EUC-JP", "EUC-JP"},
      {"EUC-KR", "EUC-KR"},
      {"UHC", "EUC-KR"},
      {"ISO-8859-1", "windows-1252"},
      {"WINDOWS-1250", "windows-1250"},
      {"ISO-8859-2", "ISO-8859-2"},
      {"KOI8-R", "KOI8-R"},
      {"MAC-CYRILLIC", "x-mac-cyrillic"},
      {"TIS-620", "windows-874"},
      {"UTF-8", "UTF-8"},
      // Unsure, or nothing decoded here.
      {"", "(none)"},
      {"MAC-CENTRALEUROPE", "(none)"},
      {"IBM852", "(none)"},
      {"EUC-TW", "(none)"},
      {"UTF-16", "(none)"},
      {"HZ-GB-2312", "(none)"},
  };
  for (const auto& [answer, name] : cases) {
    EXPECT_EQ(NameOf(EncodingForDetectorAnswer(answer)), name) << answer;
  }
}

// The declarations in the standard's order, the first that counts: the
// Content-Type, the prescan, a meta later in the head; plain text has only
// the Content-Type.
TEST(DeclaredEncoding, ContentTypeThenPrescanThenHead) {
  const std::string late = "<head><title>" + std::string(1100, 'x') + "</title><meta charset=gbk>";
  struct Case {
    std::string page, type;
    Declarations which;
    PageKind kind;
    const char* want;
  } cases[] = {
      {"<meta charset=big5>", "text/html; charset=gbk", Declarations::kAll, PageKind::kHtml, "GBK"},
      {"<meta charset=big5>", "text/html; charset=klingon", Declarations::kAll, PageKind::kHtml,
       "Big5"},
      {"<meta charset=big5>", "text/html", Declarations::kAll, PageKind::kHtml, "Big5"},
      {"<meta charset=big5>" + late, "", Declarations::kAll, PageKind::kHtml, "Big5"},
      {late, "", Declarations::kAll, PageKind::kHtml, "GBK"},
      {late, "text/html; charset=utf-8", Declarations::kAll, PageKind::kHtml, "UTF-8"},
      {late, "text/html; charset=utf-8", Declarations::kLegacy, PageKind::kHtml, "GBK"},
      {"<p>x</p>", "text/html", Declarations::kAll, PageKind::kHtml, "(none)"},
      {"<meta charset=big5>" + late, "text/plain", Declarations::kAll, PageKind::kPlainText,
       "(none)"},
      {"<meta charset=big5>", "text/plain; charset=gbk", Declarations::kAll, PageKind::kPlainText,
       "GBK"},
      {"<meta charset=big5>", "text/plain; charset=utf-8", Declarations::kLegacy,
       PageKind::kPlainText, "(none)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameOf(DeclaredEncoding(c.page, c.type, c.which, c.kind)), c.want)
        << c.page.substr(0, 40) << " " << c.type;
  }
}

// Each case pins a point where converters can differ. In Shift_JIS the bytes 5C and 7E stay a
// backslash and a tilde. In x-user-defined the bytes from 80 up map to U+F780 and on, so FF is
// U+F780 + 7F = U+F7FF. A rejected lead byte does not swallow the next one: the space after 81 is
// kept. UTF-16 strings give their length because they hold zero bytes.
TEST(Decode, LegacyBytesBecomeUtf8) {
  struct Case {
    Encoding encoding;
    std::string bytes, want;
  } cases[] = {
      {Encoding::kGbk, "\xD6\xD0\xCE\xC4 ok", "中文 ok"},
      {Encoding::kGb18030, "\x81\x30\x81\x30", "\xC2\x80"},
      {Encoding::kBig5, "\xA4\xA4\xA4\xE5", "中文"},
      // A Hong Kong base letter with its combining mark: two code points.
      {Encoding::kBig5, "\x88\x62", "\xC3\x8A\xCC\x84"},
      {Encoding::kShiftJis, "\x93\xFA\x96\x7B\x5C\x7E\x87\x40", "日本\\~①"},
      {Encoding::kEucJp, "\xC6\xFC\xCB\xDC", "日本"},
      {Encoding::kIso2022Jp, "\x1B$BF|K\\\x1B(B \x1B(I1\x1B(B", "日本 ｱ"},
      {Encoding::kEucKr, "\xC7\xD1\xB1\xB9\x81\x41", "한국갂"},
      {Encoding::kWindows1252, "caf\xE9 \x80 \x93q\x94", "café € “q”"},
      {Encoding::kWindows1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {Encoding::kKoi8U, "\xAE\xBE", "ўЎ"},
      {Encoding::kUtf16Le, std::string("<\0p\0>\0-N\x87\x65", 10), "<p>中文"},
      {Encoding::kUtf16Be, std::string("\0<\0p\0>N-e\x87", 10), "<p>中文"},
      {Encoding::kXUserDefined, "a\x80\xFF", "a\xEF\x9E\x80\xEF\x9F\xBF"},
      // Rejected sequences: U+FFFD, then on at the next byte.
      {Encoding::kGbk, "\xD6\xD0\x81 \xCE\xC4", "中\xEF\xBF\xBD 文"},
      {Encoding::kGbk, "\xFF\xD6\xD0", "\xEF\xBF\xBD中"},
      {Encoding::kShiftJis, "\xA0x", "\xEF\xBF\xBDx"},
      // A sequence cut off by the end.
      {Encoding::kGbk, "\xD6\xD0\xCE", "中\xEF\xBF\xBD"},
      {Encoding::kUtf16Le, std::string("A\0B", 3), "A\xEF\xBF\xBD"},
      // A lone surrogate costs one unit; the next is read in step.
      {Encoding::kUtf16Le,
       std::string("\x00\xD8"
                   "A\0B\0",
                   6),
       "\xEF\xBF\xBD"
       "AB"},
      {Encoding::kGbk, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> got = DecodeToUtf8(c.bytes, c.encoding);
    // This has to stop the test, as the next line reads the value.
    ASSERT_TRUE(got) << EncodingName(c.encoding);
    EXPECT_EQ(*got, c.want) << EncodingName(c.encoding) << " " << c.bytes;
  }
  // These two have no decoding here and give no value at all. That differs from an empty GBK page,
  // which decodes to an empty string.
  EXPECT_FALSE(DecodeToUtf8("\xFF", Encoding::kUtf8));
  EXPECT_FALSE(DecodeToUtf8("\xFF", Encoding::kReplacement));
}

// Output well past the first guess of its size: a page of bytes that each
// become three in UTF-8.
TEST(Decode, OutputGrowsAsNeeded) {
  // The byte 80 is the euro sign in windows-1252, three bytes in UTF-8, so 100000 bytes become
  // 300000.
  const std::string euros(100000, '\x80');
  const std::optional<std::string> got = DecodeToUtf8(euros, Encoding::kWindows1252);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 3 * euros.size());
  // The size alone would not show a spoilt tail, so the last character is looked at too.
  EXPECT_EQ(got->substr(got->size() - 3), "€");
  // The same growth by way of rejected bytes: FF is never valid in GBK, and each one becomes
  // U+FFFD, also three bytes, 150000 in all.
  const std::string rejected(50000, '\xFF');
  EXPECT_EQ(DecodeToUtf8(rejected, Encoding::kGbk)->size(), 3 * rejected.size());
}

TEST(PageToUtf8, DecodesOnlyPagesThatNeedIt) {
  const std::string gbk_page = "<meta charset=gbk><p>\xD6\xD0\xCE\xC4</p>";
  struct Case {
    const char* what;
    std::string page, type;
    std::optional<std::string> want;
  } cases[] = {
      {"GBK by meta", gbk_page, "", "<meta charset=gbk><p>中文</p>"},
      {"GBK by the header", "<p>\xD6\xD0\xCE\xC4</p>", "text/html; charset=gb2312", "<p>中文</p>"},
      {"the header wins over meta", "<meta charset=big5>\xD6\xD0", "text/html; charset=gbk",
       "<meta charset=big5>中"},
      {"UTF-8 that declares GBK stays", "<meta charset=gbk><p>中文</p>", "text/html; charset=gbk",
       std::nullopt},
      {"valid UTF-8 that declares nothing", "<p>café</p>", "text/html", std::nullopt},
      {"valid UTF-8 by its byte-order mark", "\xEF\xBB\xBF<p>café</p>", "text/html; charset=latin1",
       std::nullopt},
      // Bytes that are not UTF-8 always come out as UTF-8.
      {"no declaration", "<p>caf\xE9</p>", "text/html", "<p>café</p>"},
      {"an unknown label", "<meta charset=klingon><p>caf\xE9</p>", "",
       "<meta charset=klingon><p>café</p>"},
      {"a declared UTF-8 that the bytes contradict", "<meta charset=utf-8><p>caf\xE9</p>", "",
       "<meta charset=utf-8><p>café</p>"},
      {"UTF-8 by its byte-order mark, with a stray byte", "\xEF\xBB\xBF<p>caf\xE9</p>",
       "text/html; charset=latin1", "\xEF\xBB\xBF<p>caf\xEF\xBF\xBD</p>"},
      {"mostly UTF-8, whatever it declares", "<meta charset=gbk><p>中文中文\xFF</p>",
       "text/html; charset=gbk", "<meta charset=gbk><p>中文中文\xEF\xBF\xBD</p>"},
      {"replacement is passed over", "<meta charset=iso-2022-kr><p>caf\xE9</p>", "",
       "<meta charset=iso-2022-kr><p>café</p>"},
      {"a late meta wins over detection",
       "<head><title>" + std::string(1100, 'x') +
           "</title><meta charset=windows-1252><p>\xD6\xD0\xCE\xC4",
       "", "<head><title>" + std::string(1100, 'x') + "</title><meta charset=windows-1252><p>ÖÐÎÄ"},
      {"a UTF-8 header over GBK bytes gives way to the meta",
       "<meta charset=gbk><p>\xD6\xD0\xCE\xC4</p>", "text/html; charset=utf-8",
       "<meta charset=gbk><p>中文</p>"},

      {"UTF-16LE by its byte-order mark, which goes", std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10),
       "", "<p>é"},
      {"the byte-order mark wins over the header", std::string("\xFF\xFE<\0", 4),
       "text/html; charset=gbk", "<"},
      {"UTF-16BE by its byte-order mark", std::string("\xFE\xFF\0<", 4), "", "<"},
      {"UTF-8 by its byte-order mark wins over the header and meta",
       "\xEF\xBB\xBF<meta charset=gbk>\xD6\xD0", "text/html; charset=gbk",
       "\xEF\xBB\xBF<meta charset=gbk>\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"seven-bit ISO-2022-JP", "<meta charset=iso-2022-jp><p>\x1B$BF|K\\\x1B(B</p>", "",
       "<meta charset=iso-2022-jp><p>日本</p>"},
      {"UTF-8 with an escape byte that declares ISO-2022-JP stays",
       "<meta charset=iso-2022-jp><p>\x1B$B日本</p>", "", std::nullopt},
      {"ASCII with an escape byte and no ISO-2022-JP", "<meta charset=gbk><p>\x1B$BF|K\\</p>", "",
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PageToUtf8(c.page, c.type), c.want) << c.what;
}

// Pages that declare nothing, in the legacy encodings news sites use; a meta
// in a comment is no declaration either.
TEST(PageToUtf8, DetectsTheEncodingOfPagesThatDeclareNothing) {
  // The texts are written in UTF-8 and turned into the named encoding below, so the expected
  // result is simply the original page. They are whole sentences because detection works from the
  // make-up of the text and needs enough of it.
  const std::pair<std::string, const char*> texts[] = {
      {"新华社北京电，国务院新闻办公室今天举行发布会，介绍前三季度国民经济运行情况。", "GBK"},
      {"台北市政府今天宣布，明年起將擴大公共運輸補助，市民搭乘捷運與公車的月票價格將調降兩成。",
       "BIG5-HKSCS"},
      {"東京都は今日、来年度から公共交通機関の利用を促進するため、通勤定期券の補助を拡大すると発"
       "表した。",
       "SHIFT_JIS"},
      {"서울시는 오늘 내년부터 대중교통 이용을 늘리기 위해 지하철과 버스 정기권 보조금을 "
       "확대한다고 발표했다.",
       "EUC-KR"},
      {"La mairie a annoncé aujourd’hui qu’à partir de l’année prochaine, les abonnements "
       "coûteront vingt pour cent de moins. « C’est une première », a déclaré le maire.",
       "CP1252"},
  };
  for (const auto& [text, encoding] : texts) {
    const std::string page =
        "<html><head><title>News</title></head><body><p>" + text + "</p></body></html>";
    // There and back: the encoded page must come out exactly as it was before encoding, markup
    // included.
    EXPECT_EQ(PageToUtf8(Encode(page, encoding), ""), page) << encoding;
    // A header that wrongly says UTF-8 must not get in the way: the bytes contradict it, and
    // detection gives the same answer as without it.
    EXPECT_EQ(PageToUtf8(Encode(page, encoding), "text/html; charset=utf-8"), page) << encoding;
  }
  // The filler puts the comment beyond the prescan, so it is the reading of the head that has to
  // ignore it. If the meta inside were believed, the GBK bytes would come out as accented Latin
  // letters and the comparison would fail.
  const std::string commented = "<head><title>" + std::string(1100, 'x') +
                                "</title><!-- <meta charset=windows-1252> --></head><p>" +
                                "北京报道：今日天气晴朗。";
  EXPECT_EQ(PageToUtf8(Encode(commented, "GBK"), ""), commented);
}

// A page in UTF-16 without a byte-order mark is valid UTF-8 when its text is
// ASCII: it is UTF-16 when it says so and its first kilobyte has the NULs
// of UTF-16, the byte order as they have it.
TEST(PageToUtf8, Utf16WithoutByteOrderMark) {
  const std::string text = "<p>Hello, 中文</p>";
  const std::string le = Encode(text, "UTF-16LE");
  const std::string be = Encode(text, "UTF-16BE");
  const std::string meta_le = Encode("<meta charset=utf-16le>" + text, "UTF-16LE");
  const std::string meta_be = Encode("<meta charset=\"UTF-16\">" + text, "UTF-16BE");
  const std::string xml = Encode("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + text, "UTF-16LE");
  // ASCII in UTF-16 is valid UTF-8 too.
  const std::string ascii_le = Encode("<p>Hello</p>", "UTF-16LE");
  const std::string ascii_meta_le = Encode("<meta charset=utf-16le><p>Hello</p>", "UTF-16LE");
  // 1024 bytes of which the odd ones are NUL at 128 places (a quarter) or
  // 127, the rest 'a'; and the same NULs one byte on, at even offsets.
  const auto nuls = [](size_t count, size_t first) {
    std::string bytes(kUtf16Sample, 'a');
    for (size_t i = 0; i < count; ++i) bytes[first + 2 * i] = '\0';
    return bytes;
  };
  struct Case {
    const char* what;
    std::string page, type;
    PageKind kind;
    std::optional<std::string> want;
  } cases[] = {
      {"LE by the header", le, "text/html; charset=utf-16le", PageKind::kHtml, text},
      {"BE by the header", be, "text/html; charset=utf-16be", PageKind::kHtml, text},
      {"ASCII in LE by the header", ascii_le, "text/html; charset=unicode", PageKind::kHtml,
       "<p>Hello</p>"},
      {"BE bytes under the label utf-16", be, "text/html; charset=utf-16", PageKind::kHtml, text},
      {"LE by a meta read as UTF-16", meta_le, "", PageKind::kHtml,
       "<meta charset=utf-16le>" + text},
      {"ASCII in LE by a meta read as UTF-16", ascii_meta_le, "", PageKind::kHtml,
       "<meta charset=utf-16le><p>Hello</p>"},
      {"BE by a meta read as UTF-16", meta_be, "text/html", PageKind::kHtml,
       "<meta charset=\"UTF-16\">" + text},
      {"LE by an XML declaration", xml, "", PageKind::kHtml,
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + text},
      {"plain text by the header", le, "text/plain; charset=utf-16le", PageKind::kPlainText, text},
      {"a quarter of the odd bytes NUL", nuls(128, 1), "text/html; charset=utf-16le",
       PageKind::kHtml, DecodeToUtf8(nuls(128, 1), Encoding::kUtf16Le)},
      {"a quarter of the even bytes NUL", nuls(128, 0), "text/html; charset=utf-16be",
       PageKind::kHtml, DecodeToUtf8(nuls(128, 0), Encoding::kUtf16Be)},
      // Not UTF-16: too few NULs, no declaration, or another one first.
      {"fewer NULs", nuls(127, 1), "text/html; charset=utf-16le", PageKind::kHtml, std::nullopt},
      {"NULs without a declaration", ascii_le, "text/html", PageKind::kHtml, std::nullopt},
      {"the header names another encoding", ascii_meta_le, "text/html; charset=windows-1252",
       PageKind::kHtml, std::nullopt},
      {"a meta in plain text declares nothing", ascii_meta_le, "text/plain", PageKind::kPlainText,
       std::nullopt},
      {"a meta in ASCII", "<meta charset=utf-16le>" + std::string(100, '\0'), "", PageKind::kHtml,
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PageToUtf8(c.page, c.type, c.kind), c.want) << c.what;
}

// A page that declares nothing and opens with more ASCII than detection
// reads (a long inline script) is detected from its text all the same.
TEST(PageToUtf8, DetectionStartsAtTheFirstByteBeyondAscii) {
  const std::string script =
      "<script>" + Repeat("var counter = counter + 1; // tick\n", 2000) + "</script>";
  ASSERT_GT(script.size(), kDetectionLength);
  const std::pair<std::string, const char*> texts[] = {
      {"新华社北京电，国务院新闻办公室今天举行发布会，介绍前三季度国民经济运行情况。", "GBK"},
      {"台北市政府今天宣布，明年起將擴大公共運輸補助，市民搭乘捷運與公車的月票價格將調降兩成。",
       "BIG5-HKSCS"},
  };
  for (const auto& [text, encoding] : texts) {
    const std::string page =
        "<html><head>" + script + "</head><body><p>" + text + "</p></body></html>";
    const std::string bytes = Encode(page, encoding);
    EXPECT_NE(DetectEncoding(bytes), Encoding::kWindows1252) << encoding;
    // Compared whole, but not printed: the script is long.
    EXPECT_TRUE(PageToUtf8(bytes, "text/html") == page) << encoding;
  }
}

// Whatever the bytes, what comes out is valid UTF-8; where the system lacks
// a converter, stray bytes become U+FFFD.
TEST(PageToUtf8, GivesValidUtf8ForAnyBytes) {
  std::string all_bytes;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
  // Five headers times four pages make 20 combinations, among them a header and a byte-order mark
  // that disagree.
  for (const char* type : {"", "text/html; charset=gbk", "text/html; charset=utf-16be",
                           "text/html; charset=x-user-defined", "text/html; charset=utf-8"}) {
    for (const std::string& page : {all_bytes, "<meta charset=euc-jp>" + all_bytes,
                                    "\xFE\xFF" + all_bytes, "\xEF\xBB\xBF" + all_bytes}) {
      const std::optional<std::string> got = PageToUtf8(page, type);
      // Every page here holds the byte FF, which occurs nowhere in UTF-8, so none can be left as
      // it is and a missing value is a failure.
      ASSERT_TRUE(got) << type;
      // Only validity is checked: which characters come out depends on the converters of the
      // system.
      EXPECT_TRUE(base::IsValidUtf8(*got)) << type;
    }
  }
}

}  // namespace
}  // namespace html
