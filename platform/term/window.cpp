/*
 * Keeps a window's controls, focus and commands together and routes input to them. draw() lays the
 * window out and records where the grid, the key bar and its clickable spots ended up;
 * handleMouse() relies on those records, so clicks are resolved against the last drawing. Keys
 * pass down a chain of takers in handleKey(), and menu choices and key-bar clicks end in
 * execute(). Controls are held by pointer and not owned, so they must stay alive while they are in
 * the list.
 */
#include "platform/term/window.h"

#include <algorithm>

#include "platform/term/app.h"
#include "platform/term/button.h"

namespace term {

Attr backgroundOf(const Window* w) {
  return w && w->kind() == Window::Kind::Popup ? Palette::popup() : Palette::window();
}

Window::Window(int cols, int rows, Kind kind) : cols_(cols), rows_(rows), kind_(kind) {}

Window::~Window() {
  if (app_) app_->forget(*this);
}

// The list order is also the drawing order and the order in which a click looks for its control.
void Window::add(Control& c) {
  c.owner = this;
  controls_.push_back(&c);
}

// Focus is dropped without focusOut() or onFocusChange() being called.
void Window::remove(Control& c) {
  if (focus_ == &c) focus_ = nullptr;
  controls_.erase(std::remove(controls_.begin(), controls_.end(), &c), controls_.end());
  c.owner = nullptr;
}

// Null takes the focus away from every control. Setting the current focus again succeeds without
// running the hooks.
bool Window::setFocus(Control* c) {
  if (c == focus_) return true;
  if (c && (!c->enabled || !c->visible)) return false;
  Control* old = focus_;
  if (old) old->focusOut();
  focus_ = c;
  if (c) c->focusIn();
  onFocusChange(old, c);
  return true;
}

Control* Window::nextFocus(const Control* from, bool back) const {
  int n = int(controls_.size());
  if (n == 0) return nullptr;
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (controls_[std::size_t(i)] == from) at = i;
  // With three controls and none to start from, forward begins at 2 and steps to 0; back begins at
  // 0 and steps to 2. The loop runs n steps, so it tries the starting control last and can return
  // it.
  if (at < 0) at = back ? 0 : n - 1;  // so that the first step lands on the first or last
  for (int step = 1; step <= n; ++step) {
    int i = ((at + (back ? -step : step)) % n + n) % n;
    if (controls_[std::size_t(i)]->canFocus()) return controls_[std::size_t(i)];
  }
  return nullptr;
}

bool Window::focusNext(bool back) {
  Control* c = nextFocus(focus_, back);
  return c && setFocus(c);
}

void Window::close(int result) {
  result_ = result;
  open_ = false;
}

bool Window::execute(int id) {
  const Command* c = commands_.find(id);
  // Only a disabled table entry stops the command; an id the table does not hold still reaches
  // onCommand().
  if (c && !c->enabled) return false;
  onCommand(id);
  return true;
}

void Window::nextKeyBarPart() {
  if (keyBarParts_ > 1) keyBarPart_ = (keyBarPart_ + 1) % keyBarParts_;
}

void Window::drawKeyBar(Canvas& row) const {
  std::vector<std::vector<int>> parts = commands_.keyBarParts(row.cols());
  // Restarting at part 0 also keeps keyBarPart_ inside a list that has become shorter.
  if (parts != keyBarShown_) {  // other commands (or another width): from the first part
    keyBarShown_ = std::move(parts);
    keyBarPart_ = 0;
  }
  keyBarParts_ = int(keyBarShown_.size());
  keySpots_ = commands_.drawKeyBar(row, keyBarPart_);
}

bool Window::onKey(const Key& k) {
  if (k.is(KeyCode::Esc)) {
    close(0);
    return true;
  }
  return false;
}

// The hook runs only on a real change, and a window that loses its turn does not keep a menu open.
void Window::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!on) menu_.close();
  onEnable(on);
}

void Window::handleKey(const Key& k) {
  if (k.code == KeyCode::Mouse) {
    handleMouse(k);
    return;
  }
  if (menu_.isOpen()) {
    // While open, the menu swallows every key; a result of 0 means no command was chosen.
    if (int cmd = menu_.onKey(k, commands_)) execute(cmd);
    return;
  }
  if (sameKey(k, CommandTable::moreKey())) {  // reserved for the key bar in every window
    nextKeyBarPart();
    return;
  }
  if (preKey(k)) return;
  // enabled is tested again because a control can be disabled while it holds the focus.
  if (focus_ && focus_->enabled && focus_->onKey(k)) return;
  if (k.code == KeyCode::Tab && (k.mods & ~kShift) == 0) {
    focusNext(k.mods & kShift);
    return;
  }
  // A plain letter works as well as Alt with it, since the focused control has already declined
  // the key. Capitals are folded, so 'S' finds the mnemonic 's'.
  if (k.code == KeyCode::Char && (k.mods & ~kAlt) == 0 && k.text.size() == 1) {
    char c = k.text[0];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (Control* ctl : controls_) {
      auto* b = dynamic_cast<Button*>(ctl);
      if (b && b->enabled && b->visible && b->mnemonic() == c) {
        setFocus(b);
        b->press();
        return;
      }
    }
  }
  if (const Command* c = commands_.match(k)) {
    onCommand(c->id);
    return;
  }
  if (!menu_.empty()) {
    if (k.is(KeyCode::F10)) {
      menu_.open(0, commands_);
      return;
    }
    if (int m = menu_.byMnemonic(k); m >= 0) {
      menu_.open(m, commands_);
      return;
    }
  }
  onKey(k);
}

void Window::handleMouse(const Key& k) {
  // The menu gets the click in screen cells, before any translation. On a closed bar the first
  // menu is opened so that onKey() has an open menu to work on.
  if (menu_.isOpen() || (kind_ == Kind::Frame && k.row == 0 && !menu_.empty())) {
    if (!menu_.isOpen()) menu_.open(0, commands_);
    if (int cmd = menu_.onKey(k, commands_)) execute(cmd);
    return;
  }
  if (k.row == keyBarRow_) {
    for (const CommandTable::Spot& s : keySpots_) {
      if (k.col < s.col || k.col >= s.col + s.width) continue;
      if (s.id == CommandTable::kMoreSpot) nextKeyBarPart();
      else execute(s.id);
      return;
    }
    // A click between the spots is used up here and does not reach the grid.
    return;
  }
  // Screen cells become grid cells, then cells of the control. With the grid at row 1, column 10,
  // a click at 5, 22 is 4, 12 in the grid; a control at 4, 10 receives 0, 2.
  Key local = k;
  local.row = k.row - gridRow_;
  local.col = k.col - gridCol_;
  for (Control* c : controls_) {
    if (!c->enabled || !c->visible || !c->contains(local.row, local.col)) continue;
    setFocus(c);
    Key rel = local;
    rel.row -= c->row;
    rel.col -= c->col;
    c->onKey(rel);
    return;
  }
  onKey(local);
}

void Window::draw(Screen& s, bool top) {
  int W = s.cols(), H = s.rows();
  Canvas full(s, 0, 0, H, W);
  Canvas grid(s, 0, 0, 0, 0);
  if (kind_ == Kind::Frame) {
    full.fill(0, 0, H, W, Palette::window());
    Canvas bar = full.sub(0, 0, 1, W);
    if (menu_.empty()) {
      bar.fill(0, 0, 1, W, Palette::bar());
      bar.text(0, 1, title, Palette::bar());
    } else {
      menu_.drawBar(bar);
      int tw = int(title.size());  // the title at the right end, where it fits
      if (tw > 0 && tw + 2 < W / 2) bar.text(0, W - tw - 1, title, Palette::bar());
    }
    gridRow_ = 1;
    gridCol_ = std::max(0, (W - cols_) / 2);
    grid = full.sub(gridRow_, gridCol_, rows_, cols_);
    keyBarRow_ = H - 2;
    Canvas kb = full.sub(H - 2, 0, 1, W);
    drawKeyBar(kb);
    Canvas st = full.sub(H - 1, 0, 1, W);
    status_.draw(st);
  } else {
    // The two extra cells are the box lines. With H 25 and rows_ 10, centring gives row 6, and a
    // placeRow of 20 is pulled back to 13. The clamp to 0 comes last, so a pop-up too big for the
    // screen keeps its top-left corner visible.
    int r0 = placeRow >= 0 ? std::min(placeRow, H - rows_ - 2) : (H - rows_ - 2) / 2;
    int c0 = placeCol >= 0 ? std::min(placeCol, W - cols_ - 2) : (W - cols_ - 2) / 2;
    r0 = std::max(r0, 0);
    c0 = std::max(c0, 0);
    full.fill(r0, c0, rows_ + 2, cols_ + 2, Palette::popup());
    full.box(r0, c0, rows_ + 2, cols_ + 2, Palette::popup());
    if (!title.empty()) {  // centred in the top line
      int tw = std::min(int(title.size()) + 2, cols_);
      full.text(r0, c0 + 1 + (cols_ - tw) / 2, " " + title + " ", Palette::popup(), tw);
    }
    gridRow_ = r0 + 1;
    gridCol_ = c0 + 1;
    // Clears what an earlier drawing left, so a pop-up without key-bar commands has no row or
    // spots to click.
    keyBarRow_ = -1;
    keyBarParts_ = 0;
    keySpots_.clear();
    grid = full.sub(gridRow_, gridCol_, rows_, cols_);
    // A pop-up with commands shows them in the key bar in place of the window below it.
    bool keyed = false;
    for (const Command& c : commands_.all()) keyed = keyed || (c.enabled && c.inKeyBar);
    if (keyed && H >= 2) {
      keyBarRow_ = H - 2;
      Canvas kb = full.sub(H - 2, 0, 1, W);
      drawKeyBar(kb);
    }
  }
  // The fixed texts go first, so controls draw over them.
  paint(grid);
  for (const Control* c : controls_) {
    if (!c->visible) continue;
    Canvas cc = grid.sub(c->row, c->col, c->height, c->width);
    bool focused = top && c == focus_;
    c->draw(cc, focused);
    if (focused && c->cursorCol() >= 0) cc.cursor(0, c->cursorCol());
  }
  // Overlays wait until all controls are drawn, or a later control would cover them. An open menu
  // comes after that and hides the cursor.
  if (top && focus_ && focus_->visible) focus_->drawOverlay(grid);
  if (top && menu_.isOpen()) {
    s.setCursor(-1, -1);
    menu_.drawOpen(full, commands_);
  }
}

}  // namespace term
