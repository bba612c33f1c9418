// The print-line codes: which part of a text prints, which codes apply, how many columns the
// codes take, and which line takes no line. Big5 trail bytes are never taken for codes.
#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"
#include "prn_codes.h"

namespace {

constexpr std::size_t kNone = prn::TextScan::npos;

struct Case {
  const char* rule;
  std::string text;
  std::size_t printFrom;  // first byte that prints, kNone: nothing
  int codeChars;
  bool codeOpen;
  double w, z, x, l;
};

std::string big5(const char* utf8) { return cp::fromUtf8(utf8, cp::kBig5); }

TEST(PrintCodes, WhichPartOfATextPrints) {
  ASSERT_TRUE(cp::setActive(cp::kBig5));
  const Case cases[] = {
      {"a text without a code prints whole", "ABC", 0, 0, false, 1, 1, 12, 6},
      {"codes at the start apply, the text after ';' prints", "~W2;ABC", 4, 4, false, 2, 1, 12, 6},
      {"a code closed by a blank prints nothing more", "~W2 ABC", kNone, 4, true, 2, 1, 12, 6},
      {"text before a code: nothing prints, the code applies", "ABC~W2;DEF", kNone, 4, false, 2, 1, 12, 6},
      {"text before a code closed by the end", "ABC~", kNone, 2, true, 1, 1, 12, 6},
      {"several codes at the start", "~W2;~z3;AB", 8, 8, false, 2, 3, 12, 6},
      {"letters in any case and order", "~x12w2z1;", kNone, 9, false, 2, 1, 12, 6},
      {"a line of codes only, not closed", "~w1z1x12l6g2", kNone, 13, true, 1, 1, 12, 6},
      {"a line of codes only, closed", "~w3z2x0l1;", kNone, 10, false, 3, 2, 0, 1},
      {"a letter without a number gives 0", "~w;A", 3, 3, false, 0, 1, 12, 6},
      {"numbers with a point", "~W1.5L2.25;A", 11, 11, false, 1.5, 1, 12, 2.25},
      {"a letter may repeat; the last wins", "~w2w4;A", 6, 6, false, 4, 1, 12, 6},
      {"trail byte '~' of 才 is no code", big5("才") + "W2;AB", 0, 0, false, 1, 1, 12, 6},
      {"trail byte '^' of 乞 and '~' of 外 inside a printed text", "~W2;" + big5("乞外"), 4, 4, false, 2, 1, 12, 6},
      {"a code after a two-byte text", big5("外") + "~W2;X", kNone, 4, false, 2, 1, 12, 6},
      {"trail byte 'W' of 上 inside a token is no letter", "~" + big5("上") + "5;A", 5, 5, false, 1, 1, 12, 6},
  };
  for (const Case& c : cases) {
    prn::Codes codes = prn::startCodes();
    prn::TextScan s = prn::scanText(codes, c.text);
    EXPECT_EQ(s.printFrom, c.printFrom) << c.rule;
    EXPECT_EQ(s.codeChars, c.codeChars) << c.rule;
    EXPECT_EQ(s.codeOpen, c.codeOpen) << c.rule;
    EXPECT_DOUBLE_EQ(codes.w, c.w) << c.rule;
    EXPECT_DOUBLE_EQ(codes.z, c.z) << c.rule;
    EXPECT_DOUBLE_EQ(codes.x, c.x) << c.rule;
    EXPECT_DOUBLE_EQ(codes.l, c.l) << c.rule;
  }
}

// H and V choose the horizontal and the vertical face of the code page.
TEST(PrintCodes, FacesByCodePage) {
  ASSERT_TRUE(cp::setActive(cp::kBig5));
  prn::Codes codes = prn::startCodes();
  EXPECT_EQ(codes.face, big5("細明體"));
  prn::scanText(codes, "~v;");
  EXPECT_EQ(codes.face, big5("@細明體"));
  EXPECT_TRUE(codes.vertical());
  prn::scanText(codes, "~H;");
  EXPECT_EQ(codes.face, big5("細明體"));
}

// deAllcodeET applies every code of a line, also those that a print would not reach.
TEST(PrintCodes, EveryCodeOfALine) {
  ASSERT_TRUE(cp::setActive(cp::kBig5));
  prn::Codes codes = prn::startCodes();
  prn::deAllcodeET(codes, "AB ~w2; CD " + big5("才") + " ~z3 EF~x0");
  EXPECT_DOUBLE_EQ(codes.w, 2);
  EXPECT_DOUBLE_EQ(codes.z, 3);
  EXPECT_DOUBLE_EQ(codes.x, 0);
  EXPECT_DOUBLE_EQ(prn::getETdig("12.5.3x"), 12.5);
  EXPECT_DOUBLE_EQ(prn::getETdig("x12"), 0);
}

}  // namespace
