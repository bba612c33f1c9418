// Text routines: shared results, number pictures, cuts of double-byte texts, half-width and
// full-width forms of both code pages, numerals and number checks.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "P0mixstr.h"
#include "P0str.h"
#include "P0str1.h"
#include "platform/codepage/codepage.h"

namespace {

std::string big5(const char* utf8) { return cp::fromUtf8(utf8, cp::kBig5); }
std::string gbk(const char* utf8) { return cp::fromUtf8(utf8, cp::kGbk); }

class Text : public testing::Test {
 protected:
  void TearDown() override { cp::setActive(cp::kBig5); }
};

// A mixed Big5 text and the byte positions where its characters start (and its end).
const std::string kMixed = "A" + big5("進貨") + "B" + big5("單") + "CD" + big5("※");
const std::set<std::size_t> kBounds = {0, 1, 3, 5, 6, 8, 9, 10, 12};

TEST_F(Text, NumberPictures) {
  struct Case {
    const char* text;
    int decimals;
    const char* expected;
  };
  const Case cases[] = {
      {"-9876.5", -1, "-9,876.5"},
      {"9876", -1, "9,876"},
      {"987", -1, "987"},
      {"  -98765", -1, "   -98,765"},
      {"   98765.21", -1, "    98,765.21"},
      {"   98765.21", 2, "    98,765.21"},
      {"-123456", -1, " -123,456"},  // the sign moves next to the digits
      {"+1234", -1, "+1,234"},
      {"1234567.891", -1, "1,234,567.891"},
      {"123456", 0, "123,456"},
      {"12*4", -1, "*"},           // an overflowed field
      {"1a", -1, "**"},
      {"1 2", -1, "***"},
      {"12.5a", -1, "**.**"},
      {"1 ", -1, "**"},            // trailing blanks are no number
      {"      ", 2, "   .  "},
      {"      ", -1, "      "},
      {"", -1, ""},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(pic_num(c.text, c.decimals), c.expected) << "[" << c.text << "]";
}

TEST_F(Text, SharedResultsStayAcrossTheNextSevenCallsAndMayBePassedBack) {
  char* first = trim("AB  ");
  for (int i = 0; i < 7; ++i) space(i);
  EXPECT_STREQ(first, "AB");
  // Joining two results of the same group works.
  EXPECT_STREQ(add_str(trim("x  "), space(2), trim("y "), nullptr), "x  y");
  EXPECT_STREQ(trim(trim("z  ")), "z");
  EXPECT_STREQ(sub_str(sub_str("ABCDEF", 2, 4), 2, 2), "CD");
  // No fixed lengths: a long join and a long pad.
  std::string longText(1000, 'q');
  EXPECT_EQ(std::strlen(add_str(longText.c_str(), longText.c_str(), nullptr)), 2000u);
  EXPECT_EQ(std::strlen(space(5000)), 5000u);
}

TEST_F(Text, PaddingTrimmingAndPlainTexts) {
  EXPECT_STREQ(trim("AB  \r\n"), "AB");
  EXPECT_STREQ(trim("    "), "");
  EXPECT_STREQ(trim("  A "), "  A");
  EXPECT_STREQ(ltrim("  A "), "A ");
  EXPECT_STREQ(space(3), "   ");
  EXPECT_STREQ(space1(2), "??");
  EXPECT_STREQ(replicate("ab", 3), "ababab");
  EXPECT_STREQ(descend("A"), "^");  // 159 - 65
  EXPECT_STREQ(sub_str("ABCDEF", 2, 3), "BCD");
  EXPECT_STREQ(sub_str("ABC", 5, 3), "");
  EXPECT_EQ(empty("   "), 1);
  EXPECT_EQ(empty(""), 1);
  EXPECT_EQ(empty(nullptr), 1);
  EXPECT_EQ(empty(" a"), 0);
  char buf[16];
  EXPECT_STREQ(space(buf, 4), "    ");
  std::strcpy(buf, " 1 2");
  zro_str(buf);
  EXPECT_STREQ(buf, "0102");
  std::strcpy(buf, " 1 2");
  zro_spc(buf);
  EXPECT_STREQ(buf, "0012");
  std::strcpy(buf, "  AB");
  EXPECT_STREQ(l_adjust(buf), "AB  ");
  EXPECT_STREQ(r_adjust(buf), "  AB");
  u4ncpy1(buf, "ABCDEFG", 5);
  EXPECT_STREQ(buf, "ABCD");
  u4ncpy1(buf, "AB", 5);
  EXPECT_STREQ(buf, "AB  ");
  EXPECT_STREQ(add_str(nullptr), " ");
  EXPECT_STREQ(add_str1(buf, "a", "b", "c", nullptr), "abc");
  std::strcpy(buf, "\x01\x13\x15" "A\x0e");
  turTabChar(buf);
  EXPECT_STREQ(buf, "+|-A+");
  CenterStr c;
  c.assign("AB      ");
  c.process();
  EXPECT_STREQ(c.getStr(), "   AB   ");
  c.assign("  AB    ");
  c.process();
  EXPECT_STREQ(c.getStr(), "   AB   ");
  GetDecLen00 g;
  const struct {
    double v;
    int intLen, decLen;
  } decCases[] = {{123.45, 3, 2}, {0.5, 0, 1}, {100, 3, 0}, {-2.345, 1, 3}, {0, 0, 0}};
  for (auto d : decCases) {
    g.assignVal(d.v);
    g.process();
    EXPECT_EQ(g.getIntLen(), d.intLen) << d.v;
    EXPECT_EQ(g.getDecLen(), d.decLen) << d.v;
  }
}

TEST_F(Text, DoubleByteTextsCutAtEveryWidth) {
  for (std::size_t w = 0; w <= kMixed.size() + 2; ++w) {
    SCOPED_TRACE(w);
    std::size_t keep = *std::prev(kBounds.upper_bound(std::min(w, kMixed.size())));
    std::string expected = kMixed.substr(0, keep) + std::string(w - keep, ' ');
    mixStr00 m;
    m.setLen(static_cast<int>(w));
    m.addStr("A   ");  // trailing blanks dropped
    m.addSpc((kMixed.substr(1)).c_str());
    m.process();
    EXPECT_EQ(std::string(m.getStr()), expected);
    char buf[32];
    u4ncpy1(buf, kMixed.c_str(), static_cast<int>(w + 1));
    EXPECT_EQ(std::string(buf), expected);
    // sub_str from the start cuts the same way, without padding.
    EXPECT_EQ(std::string(sub_str(kMixed.c_str(), 1, static_cast<int>(w))), kMixed.substr(0, keep));
    // fixSpilChi at w + 1 leaves the first w bytes on a boundary and keeps the length.
    std::string fixed = kMixed + "    ";
    fixSpilChi(fixed.data(), static_cast<int>(w + 1));
    EXPECT_EQ(fixed.size(), kMixed.size() + 4);
    EXPECT_EQ(cp::cutPos(fixed, w), w);
  }
  // A start inside a character begins after it.
  EXPECT_EQ(std::string(sub_str(kMixed.c_str(), 3, 3)), big5("貨") + "B");
  // The character kinds of the bytes.
  const int kinds[] = {0, 1, 2, 1, 2, 0, 1, 2, 0, 0, 1, 2};
  for (std::size_t i = 0; i < kMixed.size(); ++i)
    EXPECT_EQ(chkDBCSstr(kMixed.c_str(), static_cast<int>(i)), kinds[i]) << i;
  EXPECT_EQ(chkDBCSstr("", 0), 1);
  EXPECT_EQ(chkSBCS(big5("進貨").c_str()), 0);
  EXPECT_EQ(chkSBCS((big5("進") + " ").c_str()), 0);
  EXPECT_EQ(chkSBCS((big5("進") + "A").c_str()), 1);
  EXPECT_EQ(chkSBCS((big5("進") + "\xB6").c_str()), 1);  // a character left unfinished
}

TEST_F(Text, FixSpilChiMovesACutCharacterRight) {
  std::string t = "AB" + big5("進") + "CD";  // 進 on places 3 and 4
  std::string s = t;
  fixSpilChi(s.data(), 4);
  EXPECT_EQ(s, "AB " + big5("進") + "C");
  s = t;
  fixSpilChi(s.data(), 3);  // already starts at 3: nothing to do
  EXPECT_EQ(s, t);
  // A lead byte pushed to the end becomes a blank.
  s = "A" + big5("進貨");
  fixSpilChi(s.data(), 3);
  EXPECT_EQ(s, "A " + big5("進") + " ");
}

TEST_F(Text, HalfAndFullWidthInBig5) {
  struct Case {
    const char* half;
    std::string full;
  };
  const Case cases[] = {
      {"A1 ", "\xA2\xCF\xA2\xB0\xA1\x40"},
      {"~\\", "\xA1\xE3\xA2\x40"},
      {"`|", "\xA1\xAB\xA1\xFD"},  // U+2035 and U+2223
      {"^*[]'\"", "\xC6\xD9\xC6\xE6\xC6\xE4\xC6\xE5\xC8\xCF\xC8\xD0"},  // the Eten symbols
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(to_dup(c.half)), c.full) << c.half;
    EXPECT_EQ(std::string(to_haf(c.full.c_str())), c.half) << c.half;
  }
  // Every printable byte comes back; double-byte characters and controls pass unchanged.
  std::string all;
  for (char c = 0x20; c <= 0x7E; ++c) all += c;
  std::string full = to_dup(all.c_str());
  EXPECT_EQ(full.size(), 2 * all.size());
  EXPECT_EQ(std::string(to_haf(full.c_str())), all);
  std::string mixed = big5("進") + "\x01" + "a";
  EXPECT_EQ(std::string(to_dup(mixed.c_str())), big5("進") + "\x01" + big5("ａ"));
  // A trail byte that looks like a letter is no letter.
  EXPECT_EQ(std::string(to_dup(big5("兀").c_str())), big5("兀"));
  // The padded forms keep the text's own length.
  EXPECT_EQ(std::string(to_dup1("A1  ")), big5("Ａ１"));
  EXPECT_EQ(std::string(to_dup1("AB ")), big5("Ａ") + " ");
  EXPECT_EQ(std::string(to_haf1((big5("ＡＢ") + "  ").c_str())), "AB    ");
  Dword w;
  w.assignHalf("AB");
  EXPECT_EQ(w.str(), big5("Ａ") + " " + big5("Ｂ"));
}

TEST_F(Text, HalfAndFullWidthIn936) {
  cp::setActive(cp::kGbk);
  EXPECT_EQ(std::string(to_dup("A1 ")), gbk("Ａ１　"));
  // The 936 table has no full-width form of these: the full-width blank stands for them.
  EXPECT_EQ(std::string(to_dup("^*|_[].'\"")), gbk("　　　　　　　　　"));
  EXPECT_EQ(std::string(to_dup("~")), gbk("～"));
  // It turns back only the full-width digits and the small a.
  EXPECT_EQ(std::string(to_haf(to_dup("0123456789a"))), "0123456789a");
  EXPECT_EQ(std::string(to_haf(gbk("ＡＢ").c_str())), gbk("ＡＢ"));
  EXPECT_EQ(std::string(to_dup1("12  ")), gbk("１２"));
}

TEST_F(Text, NumeralsInBothScripts) {
  struct Case {
    double value;
    const char* words;
  };
  const Case cases[] = {
      {0, "零"},
      {10, "壹拾"},
      {105, "壹佰零伍"},
      {10001, "壹萬零壹"},
      {100100, "壹拾萬零壹佰"},
      {1100000, "壹佰壹拾萬"},
      {100000000, "壹億"},
      {100000001, "壹億零壹"},
      {1000100000, "壹拾億零壹拾萬"},
      {123456789, "壹億貳仟參佰肆拾伍萬陸仟柒佰捌拾玖"},
      {1000000000000, "壹兆"},
      {-5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(to_word(c.value), big5(c.words)) << c.value;
  char buf[64];
  to_word(buf, 105);
  EXPECT_EQ(std::string(buf), big5("壹佰零伍"));
  EXPECT_EQ(std::string(tur_word(3)), big5("參"));
  EXPECT_STREQ(tur_word(10), "  ");
  cp::setActive(cp::kGbk);
  EXPECT_EQ(to_word(123), gbk("壹佰贰拾叁"));
  EXPECT_EQ(to_word(20000), gbk("贰万"));
  EXPECT_EQ(to_word(300000000), gbk("叁亿"));
  EXPECT_EQ(std::string(tur_word(6)), gbk("陆"));
}

TEST_F(Text, IdentityAndBusinessNumbers) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case ids[] = {
      {"A123456789", 0}, {"A100000001", 0}, {"F234567898", 0}, {"Z200000004", 0},
      {"A123456788", 1}, {"a123456789", 1}, {"A323456789", 1}, {"A143456789", 1},  // third 0-3
      {"A12345678", 1},  {"A12345678X", 1}, {"", 1},
  };
  for (const Case& c : ids) EXPECT_EQ(chk_id(c.text), c.expected) << c.text;
  const Case numbers[] = {
      {"04595257", 1}, {"04595258", -1}, {"10000079", 1},  // seventh digit 7 read as 0
      {"10000078", 1},                                    // ... or as 1
      {"10000077", -1}, {"1234567", -1}, {"1234567a", -1}, {"045952570", -1}, {"04595257 ", 1},
  };
  for (const Case& c : numbers) EXPECT_EQ(chk_pno(c.text), c.expected) << c.text;
}

TEST_F(Text, RoundHalfUpAndNegativesTowardZero) {
  struct Case {
    double value;
    int decimals;
    double expected;
  };
  const Case cases[] = {{2.345, 2, 2.35}, {-2.6, 0, -2},   {2.5, 0, 3},      {-2.5, 0, -2},
                        {1.005, 2, 1.01}, {0.125, 2, 0.13}, {2.344, 2, 2.34}, {1234.5, -1, 1230},
                        {123456789.125, 2, 123456789.13}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(round(c.value, 0, c.decimals), c.expected) << c.value << "@" << c.decimals;
}

}  // namespace
