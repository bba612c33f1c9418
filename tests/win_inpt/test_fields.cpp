// Screen fields on a frame: the controls each kind makes, a value shown and read back, the
// changed flag, the colours a user sees, and texts cut on a character boundary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Win_fram.h"
#include "platform/codepage/codepage.h"
#include "platform/term/screen.h"

namespace {

class Frame : public WinFram {
 public:
  Frame() : WinFram(440, nullptr, 80, 20, 9, 5, 4, 440) {}
};

// The cells the control of a field takes, by kind and type.
TEST(Fields, ControlsByKind) {
  struct Case {
    const char* kind;
    char type;
    int width, decimals, thou;
    int cells;      // width of the control in cells
    int maxLength;  // of a numeric formatted edit, else -1
  } cases[] = {
      {"CBEDIT", 'N', 3, 0, 1, 4, 4},     // at least four columns and four digits
      {"CBEDIT", 'N', 10, 2, 1, 12, 10},  // 10.2 with separators: two more
      {"CBEDIT", 'N', 7, 0, 1, 9, 7},
      {"CBEDIT", 'N', 7, 0, 0, 7, 7},
      {"CBEDIT", 'D', 8, 0, 1, 8, -1},
      {"CEDIT", 'C', 12, 0, 1, 12, -1},
      {"CCOMBO", 'C', 1, 0, 1, 3, -1},
      {"CBUTTON", 'C', 0, 0, 1, 3, -1},
      {"OK", 'C', 0, 0, 1, 6, -1},
  };
  for (const Case& c : cases) {
    Frame w;
    w.thouFlag = c.thou;
    double n = 0;
    char t[16] = "";
    scrfid_st f = fid(1, 2, c.type, c.width, c.decimals, 'G', c.type == 'N' ? (void*)&n : (void*)t, c.kind,
                      c.type == 'D' ? "99/99/99" : nullptr);
    w.setFields(&f, 1);
    w.Wg4(0);
    ASSERT_NE(f.control, nullptr) << c.kind;
    EXPECT_EQ(f.control->width, c.cells) << c.kind << " " << c.width;
    EXPECT_EQ(f.id, 400);
    if (c.maxLength >= 0) {
      EXPECT_EQ(static_cast<term::FormatEdit*>(f.control)->maxLength(), c.maxLength);
    }
  }
}

// A value shown in its control and read back unchanged, by kind; what a user changes comes back
// and marks the field changed in a mode.
TEST(Fields, ShownAndReadBack) {
  Frame w;
  w.thouFlag = 1;
  double amount = 99999, price = -12.5, total = 1234567.89;
  char code[6] = "AB   ", mark[2] = "1", kind[2] = "2", day[9] = "85/06/07";
  scrfid_st f[] = {
      fid(1, 2, 'N', 5, 0, 'G', &amount, "CBEDIT"),        // a full-width number keeps its last digit
      fid(2, 2, 'N', 8, 2, 'G', &price, "CEDIT"),
      fid(3, 2, 'N', 10, 2, 'G', &total, "CBEDIT"),
      fid(4, 2, 'C', 5, 0, 'G', code, "CEDIT"),
      fid(5, 2, 'C', 1, 0, 'G', mark, "CHECK"),
      fid(6, 2, 'C', 1, 0, 'G', kind, "CCOMBO"),
      fid(7, 2, 'D', 8, 0, 'G', day, "CBEDIT", "99/99/99"),
  };
  w.setFields(f, 7);
  for (int i = 0; i < 7; ++i) w.Wg4(i);
  static_cast<term::Combo*>(f[5].control)->items = {cp::tr("1 男"), cp::tr("2 女")};
  w.dspFid(0);
  EXPECT_EQ(static_cast<term::Edit*>(f[1].control)->text(), "-12.50");
  EXPECT_EQ(static_cast<term::Edit*>(f[3].control)->text(), "AB");
  EXPECT_TRUE(static_cast<term::CheckBox*>(f[4].control)->checked);
  EXPECT_EQ(static_cast<term::Combo*>(f[5].control)->current(), 1);
  EXPECT_EQ(static_cast<term::FormatEdit*>(f[6].control)->text(), "85/06/07");

  w.curMode = 3;
  amount = price = total = 0;
  std::strcpy(code, "?????");
  mark[0] = kind[0] = '?';
  std::strcpy(day, "????????");
  for (int i = 0; i < 7; ++i) w.getFidText(i);
  EXPECT_EQ(amount, 99999);
  EXPECT_EQ(price, -12.5);
  EXPECT_EQ(total, 1234567.89);
  EXPECT_STREQ(code, "AB   ");
  EXPECT_STREQ(mark, "1");
  EXPECT_STREQ(kind, "2");
  EXPECT_STREQ(day, "85/06/07");
  // each differed from "?" / 0 when read, but the box: checked against "?" (neither "1" nor " ")
  for (int i = 0; i < 7; ++i) EXPECT_EQ(f[i].changed, i == 4 ? 0 : 1) << i;

  // The user unchecks the box: read back as a blank, and the field is marked changed.
  for (auto& x : f) x.changed = 0;
  static_cast<term::CheckBox*>(f[4].control)->checked = false;
  w.chkChang(4);
  EXPECT_EQ(f[4].changed, 1);
  w.getFidText(4);
  EXPECT_STREQ(mark, " ");
  // A drop list without the value's item shows none and reads back a blank.
  kind[0] = '9';
  w.setFidText(5, 1);
  EXPECT_EQ(static_cast<term::Combo*>(f[5].control)->current(), -1);
  w.getFidText(5);
  EXPECT_STREQ(kind, " ");
  // Outside a mode nothing is marked.
  w.curMode = 0;
  f[3].changed = 0;
  static_cast<term::Edit*>(f[3].control)->setText("XY");
  w.chkChang(3);
  EXPECT_EQ(f[3].changed, 0);
}

// A text stored into a field is cut on a character boundary and blank-padded to its limit; a
// 'C' field's decimals above 0 are its limit.
TEST(Fields, TextsCutOnACharacterBoundary) {
  char buf[8];
  scrfid_st f = fid(0, 0, 'C', 3, 0, 'G', buf, "CEDIT");
  f.setText(cp::tr("中文"));
  EXPECT_EQ(std::string(buf), cp::tr("中") + " ");
  f.setText("ABCDE");
  EXPECT_STREQ(buf, "ABC");
  scrfid_st g = fid(0, 0, 'C', 3, 5, 'G', buf, "CEDIT");
  g.setText("AB");
  EXPECT_STREQ(buf, "AB   ");
  EXPECT_EQ(g.trimmed(), "AB");
}

// The colours on the screen: a negative number red on white while it takes input, black on
// yellow when disabled; a locked field cyan; a disabled field that is not locked white.
TEST(Fields, ColoursOnTheScreen) {
  Frame w;
  double neg = -5, pos = 5;
  scrfid_st f[] = {
      fid(1, 2, 'N', 6, 0, 'G', &neg, "CEDIT"),
      fid(2, 2, 'N', 6, 0, 'G', &neg, "CEDIT"),
      fid(3, 2, 'N', 6, 0, 'L', &pos, "CEDIT"),
      fid(4, 2, 'N', 6, 0, 'G', &pos, "CEDIT"),
  };
  w.setFields(f, 4);
  for (int i = 0; i < 4; ++i) w.Wg4(i);
  w.dspFid(0);
  f[1].control->enabled = false;
  f[3].control->enabled = false;
  w.onIdle();
  term::Screen s(80, 23);
  w.draw(s, false);
  auto cell = [&](int fieldRow) { return s.at(w.gridRow() + fieldRow, w.gridCol() + 2 + 5).attr; };
  EXPECT_EQ(cell(1), (term::Attr{term::kRed, term::kWhite, 0}));
  EXPECT_EQ(cell(2), (term::Attr{term::kBlack, term::kYellow, 0}));
  EXPECT_EQ(cell(3), term::Palette::locked());
  EXPECT_EQ(cell(4), (term::Attr{term::kBlack, term::kWhite, 0}));
  EXPECT_EQ(s.rowText(w.gridRow() + 1).substr(std::size_t(w.gridCol() + 2), 6), "    -5");
}

}  // namespace

namespace {

// Spacing a text out: a blank after every character but the last, padded or cut to the width,
// a two-byte character counted as one and never split.
TEST(Fields, AddSpace) {
  struct {
    const char* text;
    int gap, width;
    const char* want;
  } cases[] = {
      {"AB", 1, 5, "A B  "},
      {"ABC", 1, 4, "A B "},
      {"中文", 1, 8, "中 文   "},
      {"中文", 2, 5, "中   "},  // the second character would be split: cut before it, padded
      {"", 1, 3, "   "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(add_space(cp::tr(c.text), c.gap, c.width), cp::tr(c.want)) << c.text << " " << c.gap << " " << c.width;
}

}  // namespace
