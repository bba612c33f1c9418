// The screen of cells: code-page texts under the two-column rule, cuts on character boundaries.
#include "platform/term/screen.h"

#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"

namespace term {
namespace {

TEST(Screen, ADoubleByteCharacterTakesTwoCells) {
  Screen s(10, 1);
  Canvas c(s, 0, 0, 1, 10);
  EXPECT_EQ(c.text(0, 2, "A" + cp::tr("中文")), 5);
  EXPECT_EQ(s.at(0, 2).ch, "A");
  EXPECT_EQ(s.at(0, 3).ch, "中");
  EXPECT_TRUE(s.at(0, 4).cont);
  EXPECT_EQ(s.at(0, 5).ch, "文");
  EXPECT_EQ(s.rowText(0), "  A中文   ");
}

TEST(Screen, ATwoByteCharacterTheTerminalDrawsNarrowIsPaddedWithABlank) {
  // "※" and "─" are two bytes in Big5 but one column in a terminal: the byte position and the
  // column must not drift apart, so a blank follows each.
  Screen s(8, 1);
  Canvas c(s, 0, 0, 1, 8);
  c.text(0, 0, cp::tr("※─") + "X");
  EXPECT_EQ(s.at(0, 0).ch, "※");
  EXPECT_FALSE(s.at(0, 0).cont);
  EXPECT_EQ(s.at(0, 1).ch, " ");
  EXPECT_EQ(s.at(0, 2).ch, "─");
  EXPECT_EQ(s.at(0, 4).ch, "X");
}

TEST(Screen, AStatedWidthCutsOnACharacterBoundaryAndPads) {
  struct {
    const char* rule;
    std::string text;
    int width;
    std::string row;
  } cases[] = {
      {"a cut that would split a character stops before it and pads", "A" + cp::tr("中") + "B", 2, "A     "},
      {"a cut on a boundary keeps the character", "A" + cp::tr("中") + "B", 3, "A中   "},
      {"a short text is padded to the width", "AB", 4, "AB    "},
      {"a character whose trail byte is a backslash stays whole", cp::tr("許") + "^", 2, "許    "},
  };
  for (const auto& c : cases) {
    Screen s(6, 1);
    Canvas cv(s, 0, 0, 1, 6);
    cv.fill(0, 0, 1, 6, {}, "#");
    EXPECT_EQ(cv.text(0, 0, c.text, {}, c.width), c.width) << c.rule;
    std::string row = s.rowText(0);
    EXPECT_EQ(row.substr(0, row.size() - std::size_t(6 - c.width)) + std::string(std::size_t(6 - c.width), ' '), c.row)
        << c.rule;
  }
}

TEST(Screen, WritingOverHalfAGlyphBlanksTheOtherHalf) {
  Screen s(6, 1);
  Canvas c(s, 0, 0, 1, 6);
  c.text(0, 0, cp::tr("中文"));
  c.text(0, 1, "x");  // over the second half of 中
  EXPECT_EQ(s.rowText(0), " x文  ");
  c.text(0, 2, "y");  // over the first half of 文
  EXPECT_EQ(s.rowText(0), " xy   ");
}

TEST(Screen, AWideGlyphWithoutRoomForItsSecondHalfIsABlank) {
  Screen s(10, 1);
  Canvas c(s, 0, 2, 1, 3);  // three cells from column 2
  c.text(0, 0, "A" + cp::tr("中文"));
  EXPECT_EQ(s.rowText(0), "  A中     ");
  EXPECT_FALSE(s.at(0, 5).cont);
}

TEST(Screen, ASubCanvasClipsToItsParent) {
  Screen s(10, 3);
  Canvas all(s, 0, 0, 3, 10);
  Canvas inner = all.sub(1, 8, 5, 5);  // reaches beyond the right and bottom edges
  EXPECT_EQ(inner.cols(), 2);
  EXPECT_EQ(inner.rows(), 2);
  inner.text(0, 0, "ABCD");
  EXPECT_EQ(s.rowText(1), "        AB");
}

}  // namespace
}  // namespace term
