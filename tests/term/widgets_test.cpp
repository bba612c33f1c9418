// Check box, radio buttons, scroll indicator and the pick-list rows on the headless screen.
#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/button.h"
#include "platform/term/headless.h"
#include "platform/term/list_view.h"
#include "platform/term/progress_bar.h"
#include "platform/term/scroll_bar.h"

namespace term {
namespace {

// The glyphs of n cells of a row from a column.
std::string cells(const Screen& s, int row, int col, int n) {
  std::string out;
  for (int i = col; i < col + n; ++i) out += s.at(row, i).ch;
  return out;
}

TEST(Widgets, CheckBoxTogglesAndRadioButtonsOfAGroupExcludeEachOther) {
  Headless term(60, 12);
  App app(term);
  Window w(30, 6, Window::Kind::Popup);
  CheckBox check(0, 0, "tax");
  RadioButton r1(1, 0, "one", 1), r2(2, 0, "two", 1), other(3, 0, "other", 2);
  other.checked = true;
  for (Control* c : std::initializer_list<Control*>{&check, &r1, &r2, &other}) w.add(*c);
  const Key space = chr(" "), tab = key(KeyCode::Tab);
  for (const Key& k : {space, tab, space, tab, space}) term.push(k);
  app.runModal(w);
  EXPECT_TRUE(check.checked);
  EXPECT_FALSE(r1.checked);
  EXPECT_TRUE(r2.checked);
  EXPECT_TRUE(other.checked);  // another group
  EXPECT_EQ(cells(term.screen(), w.gridRow(), w.gridCol(), 3), "[X]");
}

TEST(Widgets, AButtonIsPressedByItsMnemonicWhereTheFocusedControlDoesNotTakeTheKey) {
  Headless term(60, 12);
  App app(term);
  Window w(30, 6, Window::Kind::Popup);
  Button one(0, 0, "&1 " + cp::tr("進貨")), two(1, 0, "&2 " + cp::tr("銷貨"));
  std::vector<int> pressed;
  one.onPress = [&] { pressed.push_back(1); };
  two.onPress = [&] { pressed.push_back(2); };
  w.add(one);
  w.add(two);
  term.push(chr("2"));
  term.push(alt('1'));
  term.push(chr("3"));  // no button's
  app.runModal(w);
  EXPECT_EQ(pressed, (std::vector<int>{2, 1}));
  EXPECT_EQ(w.focus(), &one);
  EXPECT_EQ(cells(term.screen(), w.gridRow() + 1, w.gridCol(), 8), "[2 銷貨]");
}

TEST(Widgets, ProgressBarAndGroupBox) {
  Screen s(12, 3);
  Canvas c(s, 0, 0, 3, 12);
  ProgressBar bar(0, 0, 10);
  bar.lower = 0;
  bar.upper = 200;
  bar.position = 150;
  EXPECT_EQ(bar.filled(), 7);
  bar.position = 500;  // beyond the upper bound: full
  EXPECT_EQ(bar.filled(), 10);
  bar.upper = 0;  // no range: nothing covered
  EXPECT_EQ(bar.filled(), 0);
  c.box(0, 0, 3, 12, {}, cp::tr("條件"));
  EXPECT_EQ(cells(s, 0, 0, 12), "┌─條件─────┐");
}

TEST(Widgets, ScrollIndicatorThumbAndClicks) {
  ScrollBar s(0, 0, 10);  // arrows at rows 0 and 9, track rows 1-8
  s.minimum = 1;
  s.maximum = 100;
  s.position = 1;
  EXPECT_EQ(s.thumbRow(), 1);
  s.position = 100;
  EXPECT_EQ(s.thumbRow(), 8);
  s.position = 50;
  std::vector<int> asked;
  s.onScroll = [&](int d) { asked.push_back(d); };
  for (int row : {0, 9, 1, 8}) s.onKey(mouse(row, 0));
  EXPECT_EQ(asked, (std::vector<int>{-1, 1, -16, 16}));
  EXPECT_FALSE(s.canFocus());
}

TEST(Widgets, PickListRowsSplitAtEveryCaretCharacter) {
  // "\xA4\x5E" is one Big5 character whose trail byte is "^": no separator. An empty column stays
  // empty and the later columns keep their places.
  std::vector<std::string> cols = ListView::split("A^\xA4\x5E^^C");
  EXPECT_EQ(cols, (std::vector<std::string>{"A", "\xA4\x5E", "", "C"}));

  Screen s(30, 4);
  Canvas c(s, 0, 0, 4, 30);
  ListView v(0, 0, 30, 3);
  v.titles = {cp::tr("代號"), cp::tr("名稱"), "Q"};
  v.widths = {4, 6, 2};
  v.setRow(0, "01^" + cp::tr("現金") + "^9");
  v.setRow(1, "02^^8");
  v.current = 1;
  v.draw(c, true);
  EXPECT_EQ(cells(s, 0, 0, 17), "   代號 名稱   Q ");
  EXPECT_EQ(cells(s, 1, 0, 17), " 0 01   現金   9 ");
  EXPECT_EQ(cells(s, 2, 0, 17), " 1 02          8 ");
  EXPECT_EQ(s.at(2, 5).attr, Palette::selected());
  EXPECT_EQ(s.at(1, 5).attr, Palette::field());
}

}  // namespace
}  // namespace term
