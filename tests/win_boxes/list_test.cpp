// The pick lists over a real table: a page of 16 rows, the keys that move and choose, the rows
// split into columns at "^" characters (never at a Big5 trail byte), and the empty range.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Win_list.h"
#include "dbase.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"
#include "screen_spy.h"
#include "tests/kvd0/dbase_fixture.h"

namespace {

using term::Headless;
using term::KeyCode;
using term::chr;
using term::key;

const char* const kSrc = "tests\\win_boxes\\list";

// The owner of a list: a window that walks EMP_MAST in its tag order, as the frames do.
struct Owner : term::Window, CodGeni {
  Owner() : term::Window(80, 20) {}
  std::vector<int> ops;

  static int callback(int op, long* rec, int n, std::string& buf, void* owner) {
    return static_cast<Owner*>(static_cast<term::Window*>(owner))->data(op, rec, n, buf);
  }
  int data(int op, long* rec, int n, std::string& buf) {
    ops.push_back(op);
    Data4* d = curData();
    if (op == LIST_FILL) {
      for (int i = 0; i < 16 && !d4eof(d); ++i, d4skip(d, 1)) rec[i] = d4recNo(d);
      return 0;
    }
    if (op == LIST_SCROLL && n < 0) {
      std::vector<long> before;
      d4go(d, rec[0]);
      while (int(before.size()) < -n && d4skip(d, -1) == 0 && !d4bof(d)) before.push_back(d4recNo(d));
      int m = int(before.size());
      for (int i = 15; i >= m; --i) rec[i] = rec[i - m];
      for (int j = 0; j < m; ++j) rec[m - 1 - j] = before[std::size_t(j)];
      return m;
    }
    if (op == LIST_SCROLL) {
      std::vector<long> after;
      d4go(d, rec[15]);
      while (int(after.size()) < n - 15 && d4skip(d, 1) == 0 && !d4eof(d)) after.push_back(d4recNo(d));
      int m = int(after.size());
      for (int i = 0; i + m < 16; ++i) rec[i] = rec[i + m];
      for (int j = 0; j < m; ++j) rec[16 - m + j] = after[std::size_t(j)];
      return m;
    }
    if (op == LIST_FORMAT) {
      d4go(d, rec[n]);
      buf = std::string(f4str(d4field(d, "EMP_NO"))) + "^" + f4str(d4field(d, "EMP_NA")) + "^" +
            f4str(d4field(d, "SEX_C"));
    }
    return 0;
  }
  std::string code() { return f4str(d4field(curData(), "EMP_NO")); }
};

class PickList : public DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    qmt::Ui ui;  // boxes are recorded; waits and keys go through the window system
    ui.box = [this](const qmt::Box& b) {
      boxes.push_back(b.text);
      return qmt::IDOK;
    };
    qmt::setUi(ui);
    ASSERT_EQ(chk_emp(0, &ctx), 0);
    owner.assignCb(&cb);
    ASSERT_EQ(owner.net_use2("EMP_MAST", kSrc, __LINE__), 0);
  }
  void TearDown() override {
    qmt::setUi({});
    DataFolder::TearDown();
  }
  // Employees 00001 .. count; number 3 is "王乞" (the trail byte of 乞 is "^") with no sex code.
  void addEmployees(int count) {
    Data4* d = owner.curData();
    for (int i = 1; i <= count; ++i) {
      char no[8];
      std::snprintf(no, sizeof no, "%05d", i);
      d4appendStart(d, 0);
      d4blank(d);
      f4assign(d4field(d, "EMP_NO"), no);
      f4assign(d4field(d, "EMP_NA"), i == 3 ? "\xA4\xFD\xA4\x5E" : "NAME");
      f4assign(d4field(d, "SEX_C"), i == 3 ? " " : "M");
      ASSERT_EQ(d4append(d), 0);
    }
    owner.top2(kSrc, __LINE__);
  }
  static std::string heads() { return cp::tr("代號 ") + "^" + cp::tr("姓名    ") + "^" + cp::tr("性"); }
  // The screen row of list row r (0-15), as the test sees the list placed: a 21-column pop-up
  // whose left edge stands at the middle of a 100-column screen, 17 rows centred in 30.
  static std::string row(const Headless& t, int r) { return t.screen().rowText(7 + r).substr(51); }

  std::vector<std::string> boxes;
  Owner owner;
};

// The page shows the first 16 records with their row keys under the header, one blank between
// two columns; the row of "王乞" keeps its name whole and its empty sex column empty; "b" chooses row 11 and leaves the table
// on that row's record.
TEST_F(PickList, ShowsAPageAndTheLetterKeyChoosesItsRow) {
  addEmployees(20);
  ScreenSpy t(100, 30);
  term::App app(t);
  t.push(chr("b"));
  WinList list(&owner, heads().c_str(), Owner::callback);
  EXPECT_EQ(list.DoModal(), 1);
  EXPECT_EQ(owner.code(), "00012");
  ASSERT_GE(t.shots.size(), 1u);
  const term::Screen& s = t.shots[0];
  EXPECT_EQ(cellsText(s, 6, 51, 20), "序 代號  姓名     性");
  EXPECT_EQ(cellsText(s, 7, 51, 20), " 0 00001 NAME     M ");
  EXPECT_EQ(cellsText(s, 9, 51, 20), " 2 00003 王乞       ");
  EXPECT_EQ(cellsText(s, 22, 51, 20), " F 00016 NAME     M ");
  std::string bar = s.rowText(28);
  EXPECT_NE(bar.find("Enter選取"), std::string::npos);
  EXPECT_NE(bar.find("PgDn下頁"), std::string::npos);
  EXPECT_NE(bar.find("Esc離開"), std::string::npos);
  EXPECT_TRUE(boxes.empty());
}

// Down from the last row of a full page scrolls one record; Page Down moves as far as the range
// allows; Page Up back to the top; Up on row 0 at the first record stays; Enter (or a click on
// the current row) chooses.
TEST_F(PickList, MovementKeysAskTheOwnerToScroll) {
  addEmployees(20);
  struct Step {
    const char* rule;
    std::vector<term::Key> keys;
    int row;            // the current row afterwards
    const char* first;  // code of row 0
    const char* chosen; // code chosen by Enter
  } steps[] = {
      {"Down 15 times reaches row 15", std::vector<term::Key>(15, key(KeyCode::Down)), 15, "00001", "00016"},
      {"Down on row 15 of a full page scrolls one", std::vector<term::Key>(16, key(KeyCode::Down)), 15, "00002", "00017"},
      {"Page Down moves the 4 records left", {key(KeyCode::PgDn)}, 0, "00005", "00005"},
      {"Page Down then Page Up is the top again", {key(KeyCode::PgDn), key(KeyCode::PgUp)}, 0, "00001", "00001"},
      {"Up on row 0 at the first record stays", {key(KeyCode::Up)}, 0, "00001", "00001"},
      {"a click makes row 3 current, a click on it chooses it", {term::mouse(10, 55), term::mouse(10, 55)}, 3,
       "00001", "00004"},
  };
  for (const Step& s : steps) {
    owner.top2(kSrc, __LINE__);
    ScreenSpy t(100, 30);
    term::App app(t);
    for (const term::Key& k : s.keys) t.push(k);
    t.push(key(KeyCode::Enter));
    WinList list(&owner, heads().c_str(), Owner::callback);
    EXPECT_EQ(list.DoModal(), 1) << s.rule;
    const term::Screen& before = t.shots.back();  // as it stood when the last key was read
    EXPECT_EQ(cellsText(before, 7, 54, 5), s.first) << s.rule;
    EXPECT_EQ(cellsText(before, 7 + s.row, 51, 3), " " + std::string(1, "0123456789ABCDEF"[s.row]) + " ") << s.rule;
    EXPECT_EQ(before.at(7 + s.row, 54).attr, term::Palette::selected()) << s.rule;
    EXPECT_EQ(owner.code(), s.chosen) << s.rule;
  }
}

// A range of 5: the empty rows choose nothing (Enter there, their keys), Esc closes with 0;
// Tab moves the window between the middle and the right edge.
TEST_F(PickList, EmptyRowsChooseNothingAndEscClosesWithoutChoice) {
  addEmployees(5);
  ScreenSpy t(100, 30);
  term::App app(t);
  for (int i = 0; i < 5; ++i) t.push(key(KeyCode::Down));
  t.push(key(KeyCode::Enter));  // row 5 is empty
  t.push(chr("9"));
  t.push(key(KeyCode::Tab));
  t.push(key(KeyCode::Tab));
  t.push(key(KeyCode::Esc));
  WinList list(&owner, heads().c_str(), Owner::callback);
  EXPECT_EQ(list.DoModal(), 0);
  EXPECT_EQ(list.curRow(), 5);
  // the box's left line: at the middle of the screen, then at 100 - 23 after Tab, then back
  ASSERT_EQ(t.shots.size(), 10u);  // shots[i]: before key i
  EXPECT_EQ(findGlyph(t.shots[7], 7, "│"), 50);
  EXPECT_EQ(findGlyph(t.shots[8], 7, "│"), 77);
  EXPECT_EQ(findGlyph(t.shots[9], 7, "│"), 50);
}

TEST_F(PickList, NothingToShowGivesTheMessageAndMinusOne) {
  Headless t(100, 30);
  term::App app(t);
  WinList list(&owner, heads().c_str(), Owner::callback);
  EXPECT_EQ(list.DoModal(), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], cp::tr("查無符合條件資料!") + "\n");
  EXPECT_EQ(owner.ops, std::vector<int>{LIST_FILL});
}

// A list wider than half the screen does not move: Tab and its command do nothing.
TEST_F(PickList, AWideListDoesNotMove) {
  addEmployees(2);
  ScreenSpy t(30, 30);
  term::App app(t);
  t.push(key(KeyCode::Tab));
  t.push(key(KeyCode::Esc));
  WinList list(&owner, heads().c_str(), Owner::callback);
  EXPECT_EQ(list.DoModal(), 0);
  ASSERT_GE(t.shots.size(), 2u);
  EXPECT_EQ(t.shots[0].rowText(7), t.shots[1].rowText(7));
  EXPECT_FALSE(list.commands().enabled(ID_MOVEWIN));
}

// A screen too narrow for the blanks between the columns (21 columns: the list needs 23 with
// them, 21 without) shows the list with its columns side by side.
TEST_F(PickList, ANarrowScreenShowsTheColumnsWithoutBlanks) {
  addEmployees(2);
  ScreenSpy t(21, 30);
  term::App app(t);
  t.push(key(KeyCode::Esc));
  WinList list(&owner, heads().c_str(), Owner::callback);
  EXPECT_EQ(list.DoModal(), 0);
  ASSERT_GE(t.shots.size(), 1u);
  EXPECT_EQ(cellsText(t.shots[0], 6, 1, 18), "序 代號 姓名    性");
  EXPECT_EQ(cellsText(t.shots[0], 7, 1, 18), " 0 00001NAME    M ");
}

// ChoList: choosing toggles a row's mark and the list stays; marking the page enables the undo
// command until the next movement.
TEST(ChoListTest, MarksToggleAndMovementEndsThePageMarking) {
  struct Marks : term::Window {
    Marks() : term::Window(80, 20) {}
    std::string mark = std::string(3, ' ');
    std::vector<int> ops;
    static int callback(int op, long* rec, int n, std::string& buf, void* owner) {
      auto* m = static_cast<Marks*>(static_cast<term::Window*>(owner));
      m->ops.push_back(op);
      if (op == LIST_FILL) rec[0] = 1, rec[1] = 2, rec[2] = 3;
      if (op == LIST_FORMAT) buf = std::string(1, m->mark[std::size_t(rec[n] - 1)]) + "^X";
      if (op == LIST_TOGGLE) m->mark[std::size_t(rec[n] - 1)] ^= '1' ^ ' ';
      if (op == LIST_MARKPAGE) return (m->mark = "111"), 1;
      return 0;
    }
  } owner;
  Headless t(100, 30);
  term::App app(t);
  ChoList list(&owner, "X", Marks::callback);
  std::vector<bool> undo;
  app.setIdle([&] { undo.push_back(list.commands().enabled(ID_CHO_RES)); });
  t.push(chr("1"));               // row 1 marked, the list stays
  t.push(term::fkey(6));          // the page marked
  t.push(key(KeyCode::Down));     // a movement: no more undo
  t.push(key(KeyCode::Esc));
  EXPECT_EQ(list.DoModal(), 0);
  EXPECT_EQ(owner.mark, "111");
  EXPECT_EQ(undo, (std::vector<bool>{false, false, true, false, false}));
}

}  // namespace
