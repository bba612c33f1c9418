// The window stack and its loops. runModal(w) puts w on top of the stack, disables the window
// below it, and runs w's loop: show the screen, wait for a key (the wait ends early for the next
// timer, never busy), hand the key to the top window, run the idle processing (the top window's
// onIdle, the command-enabling pass, and the application's idle handler) after every event. The
// loop returns only when w closes; the window below is then enabled again and keeps its focus.
// Loops nest: a window opened from inside another's loop runs its own.
//
// While the terminal is smaller than the stack's windows need, the screen shows a message saying
// so instead, and keys are not handed on; a resize redraws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/term/screen.h"
#include "platform/term/terminal.h"
#include "platform/term/window.h"

namespace term {

class App {
 public:
  explicit App(Terminal& t);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  static App* current();  // the App made last and still alive

  Terminal& terminal() { return term_; }
  const Screen& screen() const { return screen_; }

  // Runs w's loop; returns its result when it closes, or -1 when the input ended first.
  int runModal(Window& w);
  // A modeless window (a progress box): on top of the stack, its parent disabled, until
  // closeModeless; its keys are handled by pump() and by the loops below.
  void openModeless(Window& w);
  void closeModeless(Window& w);
  // Handles the keys already waiting, without waiting for more; idle processing after each.
  void pump();
  Window* top() const { return stack_.empty() ? nullptr : stack_.back(); }
  const std::vector<Window*>& stack() const { return stack_; }

  void setIdle(std::function<void()> f) { idle_ = std::move(f); }
  // Calls w.onTimer(id) after ms milliseconds (again every ms when repeat); returns id.
  int startTimer(Window& w, int ms, bool repeat = true);
  void stopTimer(int id);

  void redraw();  // draws every window and shows the screen now
  bool tooSmall() const;
  void needSize(int& cols, int& rows) const;

  void forget(Window& w);  // a window being destroyed

 private:
  void push(Window& w);
  void pop(Window& w);
  void dispatch(const Key& k);
  void idle();
  int timerWait();
  void fireTimers();
  bool step(int waitMs);  // one event (or time-out) and its idle pass; false when input ended

  struct Timer {
    int id;
    Window* w;
    std::int64_t due;
    int period;
    bool repeat;
  };
  Terminal& term_;
  Screen screen_;
  std::vector<Window*> stack_;
  std::vector<Timer> timers_;
  std::function<void()> idle_;
  int nextTimer_ = 1;
  bool ended_ = false;
  App* previous_;
};

}  // namespace term
