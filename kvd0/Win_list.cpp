/*
 * Runs a popup page of 16 rows whose contents come entirely from the owner's callback. DoModal has
 * recnos_ filled, formats each row through buf_ into view_ and then waits in the modal loop. Keys,
 * clicks and the scroll bar lead either to a movement, which shifts recnos_ through the callback
 * when the page has to change, or to choose. The record numbers, the current row cur_ and the
 * counter top_ must change together, and syncBar carries them to the bar. ChoList reuses all of
 * this but marks rows in choose instead of closing.
 */
#include "Win_list.h"

#include <algorithm>

#include "P0msg.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"

namespace {
enum : int { kChoose = 1 };  // Enter: the key bar's entry for choosing the current row

// Gives the row for a one-byte character, or -1 when it names no row: 'b' and 'B' both give 11.
int rowOfKey(const term::Key& k) {
  if (!k.isChar() || k.text.size() != 1) return -1;
  char c = k.text[0];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

WinList::WinList(term::Window* parent, const char* heads, LISTFUNC fn)
    : WinList(parent, heads, fn, nullptr, {ID_LIST_ESC, ID_LIST_PUP, ID_LIST_PDN}) {
  title = cp::tr("溜灠及選取視窗");
}

WinList::WinList(term::Window* parent, const char* heads, LISTFUNC fn, const char* markHead, Ids ids)
    : term::Window(1, 1, Kind::Popup),
      parent_(parent),
      fn_(fn),
      ids_(ids),
      view_(0, 0, 1, kRows),
      bar_(0, 0, kRows + 1) {
  // A mark title such as "選^" ends in the separator, so the split below makes it a column of its
  // own in front. build needs the finished titles and therefore comes after the split.
  if (markHead) heads_ = markHead;
  heads_ += heads ? heads : "";
  // the titles, split where "^" is a character of its own
  titles_ = term::ListView::split(heads_);
  build();
  layOut(kGap);
}

// With titles of 8, 10 and 6 bytes and a gap of 1 the width is 3 + 24 + 2 = 29. The scroll bar
// takes column 29, the window is 30 wide, and its extra row is for the header.
void WinList::layOut(int gap) {
  width_ = 3;
  for (const std::string& t : titles_) width_ += int(t.size());
  if (!titles_.empty()) width_ += gap * (int(titles_.size()) - 1);
  view_.gap = gap;
  view_.width = width_;
  bar_.col = width_;
  resize(width_ + 1, kRows + 1);
}

WinList::~WinList() = default;

// Without a callback the result is 0, which the callers read as nothing moved or marked.
int WinList::call(int op, int n) { return fn_ ? fn_(op, recnos_, n, buf_, static_cast<void*>(parent_)) : 0; }

void WinList::build() {
  view_.keyTitle = cp::tr("序 ");
  view_.titles = titles_;
  view_.widths.clear();
  for (const std::string& t : titles_) view_.widths.push_back(int(t.size()));
  view_.onClick = [this](int r) {
    if (r == cur_) {
      choose(r);
    } else {
      setCurrent(r);
      moved();
    }
  };
  bar_.minimum = 1;
  bar_.maximum = kRows;
  bar_.position = 1;
  bar_.page = kRows;
  // -1 and 1 move one row; other negative values page up and the rest page down.
  bar_.onScroll = [this](int d) {
    if (d == -1) up();
    else if (d == 1) down();
    else if (d < 0) pageUp();
    else pageDown();
  };
  add(view_);
  add(bar_);
  commands().add(kChoose, term::key(term::KeyCode::Enter), cp::tr("選取"));
  commands().add(ids_.pup, term::key(term::KeyCode::PgUp), cp::tr("上頁"));
  commands().add(ids_.pdn, term::key(term::KeyCode::PgDn), cp::tr("下頁"));
  commands().add(ID_MOVEWIN, term::key(term::KeyCode::Tab), cp::tr("移動視窗"));
  commands().add(ids_.esc, term::key(term::KeyCode::Esc), cp::tr("離開"));
}

int WinList::DoModal() {
  // The owner fills only the rows it has, and a 0 left here marks a row as empty.
  std::fill(std::begin(recnos_), std::end(recnos_), 0L);
  call(LIST_FILL, 0);
  term::App* app = term::App::current();
  if (recnos_[0] == 0) {
    msg(0, cp::tr("查無符合條件資料!", "查无符合条件资料!").c_str(), nullptr);
    return -1;
  }
  if (!app) return 0;
  // A screen too narrow for the blanks between the columns still shows the list, without them.
  layOut(kGap);
  // An earlier run may have left the list without gaps, so the wide layout is set first and given
  // up only if it does not fit.
  if (needCols() > app->terminal().cols()) layOut(0);
  cur_ = 0;
  top_ = 1;
  bar_.maximum = kRows;
  bar_.position = 1;
  result_ = 0;
  drawAll();
  view_.current = 0;
  setFocus(&view_);
  // -1 is not the middle column, so the first moveWindow puts the window at the middle.
  placeCol = -1;
  if (canMove()) moveWindow();
  int r = app->runModal(*this);
  return r < 0 ? 0 : result_;
}

void WinList::drawRow(int row) {
  if (recnos_[row] != 0) {
    buf_.clear();
    call(LIST_FORMAT, row);
    view_.setRow(row, buf_);
  } else {
    view_.setRow(row, " ");
  }
}

// Formatting makes a row's record current, so afterwards the owner's table stands on the last
// filled row, not on the chosen one.
void WinList::drawAll() {
  for (int r = 0; r < kRows; ++r) drawRow(r);
}

void WinList::syncBar() {
  // The maximum only grows: with top_ 5 and cur_ 15 the position is 20, and a maximum of 16 is
  // raised to 20.
  bar_.maximum = std::max(bar_.maximum, top_ + cur_);
  bar_.position = top_ + cur_;
}

void WinList::setCurrent(int row) {
  if (row < 0 || row >= kRows) return;
  int old = cur_;
  cur_ = row;
  view_.current = row;
  // The new row is drawn last, so that the owner's table ends on its record if it has one.
  if (old != row) {
    drawRow(old);
    drawRow(row);
  }
  syncBar();
}

void WinList::up() {
  if (cur_ > 0) {
    setCurrent(cur_ - 1);
  } else if (call(LIST_SCROLL, -1) == 1) {
    // The list starts at the owner's current record, so records may lie before it. top_ cannot go
    // below 1, so the maximum grows instead.
    if (top_ > 1) --top_;
    else ++bar_.maximum;  // the range grows at its lower end
    drawAll();
    syncBar();
  }
  moved();
}

void WinList::down() {
  if (cur_ < kRows - 1) {
    setCurrent(cur_ + 1);
  } else if (recnos_[kRows - 1] != 0 && call(LIST_SCROLL, kRows) == 1) {
    ++top_;
    drawAll();
    syncBar();
  }
  moved();
}

void WinList::pageUp() {
  int n = call(LIST_SCROLL, -kRows);
  if (n > 0) {
    top_ -= n;
    // From top_ 5, moving up 16 rows gives -11; the maximum grows by 12 and top_ becomes 1.
    if (top_ < 1) {
      bar_.maximum += 1 - top_;
      top_ = 1;
    }
    drawAll();
    syncBar();
  }
  moved();
}

void WinList::pageDown() {
  // An empty last row means that the range ends on this page.
  if (recnos_[kRows - 1] == 0) return moved();
  // 31 asks for a full page of 16 rows; the owner may move fewer, and top_ follows the number
  // returned.
  int n = call(LIST_SCROLL, 2 * kRows - 1);
  if (n > 0) {
    top_ += n;
    drawAll();
    syncBar();
  }
  moved();
}

void WinList::choose(int row) {
  // Movement and the row keys can reach empty rows; choosing one does nothing.
  if (recnos_[row] == 0) return;
  setCurrent(row);
  drawRow(row);  // leaves the owner's table on the row's record
  result_ = 1;
  close(1);
}

bool WinList::canMove() const {
  term::App* app = term::App::current();
  return app && needCols() * 2 <= app->terminal().cols();
}

void WinList::moveWindow() {
  term::App* app = term::App::current();
  if (!app || !canMove()) return;
  int W = app->terminal().cols(), mid = W / 2;
  // Switches between the middle and the right edge: on 80 columns with a list of 30, between 40
  // and 50.
  placeCol = placeCol == mid ? W - needCols() : mid;
}

bool WinList::preKey(const term::Key& k) {
  using term::KeyCode;
  if (k.is(KeyCode::Tab)) {
    moveWindow();
    return true;
  }
  if (int r = rowOfKey(k); r >= 0) {
    choose(r);
    return true;
  }
  if (k.is(KeyCode::Up)) return up(), true;
  if (k.is(KeyCode::Down)) return down(), true;
  // onCommand is virtual, so the keys ChoList adds are handled through this same path.
  if (const term::Command* c = commands().match(k)) {
    onCommand(c->id);
    return true;
  }
  return k.isChar();  // other keys do nothing
}

void WinList::onCommand(int id) {
  if (id == kChoose) choose(cur_);
  else if (id == ids_.pup) pageUp();
  else if (id == ids_.pdn) pageDown();
  else if (id == ID_MOVEWIN) moveWindow();
  else if (id == ids_.esc) close(0);
}

void WinList::onIdle() { commands().enable(ID_MOVEWIN, canMove()); }

ChoList::ChoList(term::Window* parent, const char* heads, LISTFUNC fn)
    : WinList(parent, heads, fn, cp::tr("選^", "选^").c_str(), {ID_CHO_ESC, ID_CHO_PUP, ID_CHO_PDN}) {
  title = cp::tr("多選標示視窗");
  commands().add(ID_CHO_CLS, term::fkey(5), cp::tr("消除"));
  commands().add(ID_CHO_ALL, term::fkey(6), cp::tr("本頁全選"));
  commands().add(ID_CHO_RES, term::fkey(7), cp::tr("還原標示"));
}

// The list stays open and result_ stays 0. moved is not called, so a page marking can still be
// undone after a toggle.
void ChoList::choose(int row) {
  if (recnos_[row] == 0) return;
  setCurrent(row);
  call(LIST_TOGGLE, row);
  drawRow(row);
}

void ChoList::onCommand(int id) {
  if (id == ID_CHO_CLS) {
    call(LIST_CLEAR, cur_);
    drawAll();
  } else if (id == ID_CHO_ALL) {
    // Undo is offered only if the owner marked something. Any later movement withdraws it through
    // moved.
    if (call(LIST_MARKPAGE, cur_) == 1) markAll_ = true;
    drawAll();
  } else if (id == ID_CHO_RES) {
    if (!markAll_) return;
    markAll_ = false;
    call(LIST_UNMARK, cur_);
    drawAll();
  } else {
    WinList::onCommand(id);
  }
}

void ChoList::onIdle() {
  WinList::onIdle();
  commands().enable(ID_CHO_RES, markAll_);
}
