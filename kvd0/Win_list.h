// The pick lists: WinList picks one record, ChoList marks several.
//
// A list shows 16 rows of the owner window's current table under a header of column titles and
// never reads a table itself: every row, every scroll and every mark goes through the owner's
// pick-list callback (LISTFUNC), which frames provide. The list keeps only the record numbers of
// the 16 rows on screen.
//
// Callback protocol (op, what the owner does, result used):
//   LIST_FILL     0  n 0: put the record numbers of up to 16 rows, from the owner table's current
//                    record on, into recnos (zeroed by the list); stop at the end of the range.
//   LIST_SCROLL   1  n -1 one row up, -16 a page up, 16 one row down, 31 a page down (below 0 move
//                    up by -n rows, from 16 on down by n - 15): shift recnos and bring in records
//                    before the first or after the last row as the range allows; returns the
//                    number of rows moved (0: none).
//   LIST_FORMAT   2  n the row 0-15: make recnos[n] the current record and write its row text into
//                    buf, the column texts in the heads' order separated by "^".
//   LIST_TOGGLE   3  (ChoList) switch the mark of row n's record between "1" and " ".
//   LIST_CLEAR    4  (ChoList) clear every mark of the range, then make row n's record current.
//   LIST_MARKPAGE 5  (ChoList) remember the marks of the 16 rows' records and mark them all;
//                    1 when any row was marked.
//   LIST_UNMARK   6  (ChoList) put the remembered marks back.
// owner is the parent window given to the constructor, passed back unchanged as the address of
// its term::Window part:  auto* w = static_cast<MyFrame*>(static_cast<term::Window*>(owner));
// buf has no length limit; a row is split into columns at each "^" that is a character of its
// own (a Big5 trail byte "^" is not), and an empty column stays empty.
//
// Keys (shown in the key bar): Enter chooses the current row, 0-9 and A-F (either case) choose
// rows 0-15, Up/Down/PgUp/PgDn move, Esc closes without a choice, Tab moves the window (only
// while it is at most half the screen wide); ChoList adds F5 clear, F6 mark the page and F7
// undo that marking. A click on a row makes it current, a click on the current row chooses it.
#pragma once

#include <string>
#include <vector>

#include "platform/term/list_view.h"
#include "platform/term/scroll_bar.h"
#include "platform/term/window.h"

typedef int (*LISTFUNC)(int op, long* recnos, int n, std::string& buf, void* owner);

enum : int {
  LIST_FILL = 0,
  LIST_SCROLL = 1,
  LIST_FORMAT = 2,
  LIST_TOGGLE = 3,
  LIST_CLEAR = 4,
  LIST_MARKPAGE = 5,
  LIST_UNMARK = 6,
};

// The lists' commands.
enum : int {
  ID_LIST_ESC = 328,
  ID_LIST_PUP = 333,
  ID_LIST_PDN = 334,
  ID_CHO_ESC = 342,
  ID_CHO_PUP = 343,
  ID_CHO_PDN = 344,
  ID_CHO_CLS = 345,
  ID_MOVEWIN = 348,
  ID_CHO_ALL = 349,
  ID_CHO_RES = 350,
};

class WinList : public term::Window {
 public:
  static constexpr int kRows = 16;
  // Blank cells between two columns, so full values stay apart; none where the screen is too
  // narrow for them.
  static constexpr int kGap = 1;
  // heads: the column titles separated by "^", each blank-padded to its column's width.
  WinList(term::Window* parent, const char* heads, LISTFUNC fn);
  ~WinList() override;

  // -1 after "查無符合條件資料!" when there is nothing to show; WinList 1 a row was chosen (the
  // owner's table stays on its record), 0 closed without a choice; ChoList 0.
  virtual int DoModal();

  int curRow() const { return cur_; }
  long recno(int row) const { return recnos_[row]; }
  int topCounter() const { return top_; }

  bool preKey(const term::Key& k) override;
  void onCommand(int id) override;
  void onIdle() override;

 protected:
  struct Ids {
    int esc, pup, pdn;
  };
  WinList(term::Window* parent, const char* heads, LISTFUNC fn, const char* markHead, Ids ids);
  virtual void choose(int row);  // a row was chosen (it has a record)
  virtual void moved() {}        // after any movement
  int call(int op, int n);
  void drawRow(int row);
  void drawAll();
  void moveWindow();
  bool canMove() const;
  void setCurrent(int row);

  term::Window* parent_;
  LISTFUNC fn_;
  std::string heads_;
  std::vector<std::string> titles_;
  int width_ = 0;  // in cells: the 3 cells of the row keys + the titles and the gaps between them
  long recnos_[kRows] = {};
  int cur_ = 0;
  int top_ = 1;  // the scroll bar's top counter, from 1
  int result_ = 0;
  Ids ids_;
  std::string buf_;
  term::ListView view_;
  term::ScrollBar bar_;

 private:
  void build();
  void layOut(int gap);  // the width for gap blanks between two columns
  void up();
  void down();
  void pageUp();
  void pageDown();
  void syncBar();
};

class ChoList : public WinList {
 public:
  ChoList(term::Window* parent, const char* heads, LISTFUNC fn);
  bool markAll() const { return markAll_; }
  void onCommand(int id) override;
  void onIdle() override;

 protected:
  void choose(int row) override;
  void moved() override { markAll_ = false; }

 private:
  bool markAll_ = false;
};

// interface settled
