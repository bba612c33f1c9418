/*
 * Runs a stack of windows over one terminal: push and pop change the stack, and the loops draw it,
 * read a key, hand it to the top window, fire due timers and do the idle pass, in that order.
 * runModal repeats step until its window closes, while pump only works off keys already waiting.
 * Windows and timers are held as plain pointers, so a window must leave through pop, which also
 * drops its timers, before it is destroyed.
 */
#include "platform/term/app.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage/codepage.h"

namespace term {

static App* gCurrent = nullptr;

// Remembers the App that was current, and the destructor puts it back; nested Apps therefore have
// to end in reverse order of their making.
App::App(Terminal& t) : term_(t), previous_(gCurrent) { gCurrent = this; }

App::~App() {
  for (Window* w : stack_) w->app_ = nullptr;
  gCurrent = previous_;
}

App* App::current() { return gCurrent; }

// The parent is disabled before w is stacked, while top() still names it. A window that already
// has a focus keeps it.
void App::push(Window& w) {
  if (Window* parent = top()) parent->setEnabled(false);
  w.app_ = this;
  w.open_ = true;
  w.result_ = 0;
  w.setEnabled(true);
  stack_.push_back(&w);
  if (!w.focus()) w.focusNext();
}

void App::pop(Window& w) {
  // Worked out before the erase, since only the removal of the top window may enable the one
  // below; taking out a lower window leaves the top one as it is.
  bool wasTop = top() == &w;
  stack_.erase(std::remove(stack_.begin(), stack_.end(), &w), stack_.end());
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.w == &w; }),
                timers_.end());
  w.open_ = false;
  w.app_ = nullptr;
  if (wasTop && top()) top()->setEnabled(true);  // the parent takes input again, focus as it was
}

void App::forget(Window& w) { pop(w); }

int App::runModal(Window& w) {
  push(w);
  idle();
  while (w.open_ && !ended_) step(timerWait());
  // Read before pop clears open_. As ended_ stays set, every enclosing loop stops too, returning
  // -1 for a window still open.
  bool ended = w.open_;  // the input ended while the window was still open
  pop(w);
  if (top()) idle();
  return ended ? -1 : w.result_;
}

void App::openModeless(Window& w) {
  push(w);
  idle();
  redraw();
}

void App::closeModeless(Window& w) {
  pop(w);
  if (top()) idle();
  redraw();
}

void App::pump() {
  redraw();
  while (!ended_) {
    std::optional<Key> k = term_.read(0);
    if (!k) break;
    dispatch(*k);
    fireTimers();
    idle();
    redraw();
  }
}

bool App::step(int waitMs) {
  redraw();
  std::optional<Key> k = term_.read(waitMs);
  if (!k && term_.closed()) {
    ended_ = true;
    return false;
  }
  if (k) dispatch(*k);
  fireTimers();
  idle();
  return true;
}

void App::dispatch(const Key& k) {
  if (k.code == KeyCode::Resize) return;  // the next redraw lays out for the new size
  if (tooSmall()) return;                 // nothing to see: nothing to type into
  if (Window* w = top()) w->handleKey(k);
}

void App::idle() {
  if (Window* w = top()) w->onIdle();
  if (idle_) idle_();
}

int App::startTimer(Window& w, int ms, bool repeat) {
  int id = nextTimer_++;
  // The period is at least 1 ms so that a repeating timer set to 0 moves past the present after
  // firing.
  timers_.push_back({id, &w, term_.nowMs() + ms, std::max(ms, 1), repeat});
  return id;
}

void App::stopTimer(int id) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; }),
                timers_.end());
}

// Milliseconds to the earliest timer, 0 when one is overdue, and -1 when there is none to wait
// for.
int App::timerWait() {
  if (timers_.empty()) return -1;
  std::int64_t now = term_.nowMs(), due = timers_[0].due;
  for (const Timer& t : timers_) due = std::min(due, t.due);
  return int(std::max<std::int64_t>(due - now, 0));
}

void App::fireTimers() {
  std::int64_t now = term_.nowMs();
  // Due timers are listed first because onTimer may start or stop timers or close windows, which
  // would upset a walk over timers_.
  std::vector<std::pair<int, Window*>> due;
  for (Timer& t : timers_) {
    if (t.due > now) continue;
    due.emplace_back(t.id, t.w);
    // Counted from now, so missed periods are not made up: due at 100 with period 50 but reached
    // at 270, it fires once and is next due at 320. The -1 marks a one-shot timer for removal.
    t.due = t.repeat ? now + t.period : -1;
  }
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.due < 0; }),
                timers_.end());
  for (auto& [id, w] : due)
    if (std::find(stack_.begin(), stack_.end(), w) != stack_.end()) w->onTimer(id);
}

// Takes the largest width and height separately: windows of 80 x 24 and 60 x 30 need 80 x 30.
void App::needSize(int& cols, int& rows) const {
  cols = rows = 0;
  for (const Window* w : stack_) {
    cols = std::max(cols, w->needCols());
    rows = std::max(rows, w->needRows());
  }
}

bool App::tooSmall() const {
  int c, r;
  needSize(c, r);
  return term_.cols() < c || term_.rows() < r;
}

void App::redraw() {
  if (screen_.cols() != term_.cols() || screen_.rows() != term_.rows())
    screen_.resize(term_.cols(), term_.rows());
  // A frame at the bottom of the stack paints every cell itself.
  if (stack_.empty() || stack_.front()->kind() != Window::Kind::Frame || tooSmall()) screen_.clear();
  else screen_.setCursor(-1, -1);
  if (tooSmall()) {
    int c, r;
    needSize(c, r);
    char size[80];
    std::snprintf(size, sizeof size, " %d x %d, ", c, r);
    char now[40];
    std::snprintf(now, sizeof now, " %d x %d", term_.cols(), term_.rows());
    std::string line1 = cp::tr("終端機視窗太小");
    std::string line2 = cp::tr("需要") + size + cp::tr("目前") + now;
    Canvas all(screen_, 0, 0, screen_.rows(), screen_.cols());
    int row = std::max(0, screen_.rows() / 2 - 1);
    all.text(row, 0, line1, Palette::error(), screen_.cols());
    all.text(row + 1, 0, line2, Palette::error(), screen_.cols());
  } else {
    // Bottom to top, so that upper windows cover lower ones.
    for (Window* w : stack_) w->draw(screen_, w == top());
  }
  term_.present(screen_);
}

}  // namespace term
