// The base of every control. A control answers a key as handled or not (what it leaves falls to
// its window: focus keys, commands, the menu); it draws itself from its state and never draws
// while handling a key. Positions are cells of the window's grid, from 0. The caller owns the
// control and its values; the window only holds it in focus order.
#pragma once

#include <functional>
#include <optional>

#include "platform/term/key.h"
#include "platform/term/screen.h"

namespace term {

class Window;

// The colours of windows and controls, in one place. Fields are white, the field with the focus
// yellow, locked fields cyan; frames are blue, pop-ups cyan, bars cyan.
struct Palette {
  static Attr field() { return {kBlack, kWhite, 0}; }
  static Attr fieldFocus() { return {kBlack, kYellow, 0}; }
  static Attr locked() { return {kBlack, kCyan, 0}; }
  static Attr window() { return {kWhite, kBlue, 0}; }
  static Attr popup() { return {kBlack, kCyan, 0}; }
  static Attr popupOff() { return {kBlue, kCyan, 0}; }
  static Attr bar() { return {kBlack, kCyan, 0}; }
  static Attr barKey() { return {kWhite, kBlack, kBold}; }
  static Attr selected() { return {kWhite, kBlack, kBold}; }
  static Attr error() { return {kWhite, kRed, kBold}; }
};

// The colour of a window's own background (frames and pop-ups differ).
Attr backgroundOf(const Window* w);

class Control {
 public:
  Control(int row, int col, int width) : row(row), col(col), width(width) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  int row, col, width, height = 1;
  int id = 0;
  bool enabled = true, visible = true, tabStop = true;
  std::optional<Attr> colour;  // the owner's colour for this control, else the palette's
  Window* owner = nullptr;
  std::function<void()> onChange;  // the content changed by a key (the edit-change notice)

  bool canFocus() const { return enabled && visible && tabStop; }
  bool contains(int r, int c) const { return r >= row && r < row + height && c >= col && c < col + width; }

  // A key for the control; mouse keys come with (row, col) relative to the control.
  virtual bool onKey(const Key&) { return false; }
  virtual void draw(Canvas& c, bool focused) const = 0;
  // What a focused control shows beyond its own cells (an open list), drawn on the window's
  // grid over the other controls.
  virtual void drawOverlay(Canvas& /*grid*/) const {}
  virtual void focusIn() {}
  virtual void focusOut() {}
  // Column of the cursor inside the control while it has the focus; -1: no cursor.
  virtual int cursorCol() const { return -1; }

 protected:
  Attr attr(bool focused) const {
    if (colour) return *colour;
    if (!enabled) return Palette::locked();
    return focused ? Palette::fieldFocus() : Palette::field();
  }
  Attr background() const { return colour ? *colour : backgroundOf(owner); }
  void changed() const {
    if (onChange) onChange();
  }
};

}  // namespace term
