// A window: a grid of cells with its controls in focus order, its command table, menu bar and
// status bar. A frame window fills the screen: the menu bar on the first row, its grid centred
// below it, the key bar and the status bar on the last two rows. A pop-up is a boxed grid in the
// middle of the screen (message boxes, pick lists, answer boxes); when it has commands, the key
// bar shows them in place of the window's below.
//
// The App runs windows as a stack (App::runModal); only the top window is enabled and takes
// input. A key goes, in this order, to: the open menu; the key bar's more key; preKey; the
// focused control; Tab and Shift+Tab (focus); a button's mnemonic; the command table; F10 or
// Alt + a menu mnemonic; onKey.
// What one step does not handle falls to the next.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/term/commands.h"
#include "platform/term/control.h"
#include "platform/term/menu.h"
#include "platform/term/statusbar.h"

namespace term {

class App;

class Window {
 public:
  enum class Kind { Frame, Popup };
  Window(int cols, int rows, Kind kind = Kind::Frame);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  Kind kind() const { return kind_; }
  void resize(int cols, int rows) { cols_ = cols, rows_ = rows; }
  // The cells the window needs on the screen.
  int needCols() const { return kind_ == Kind::Frame ? cols_ : cols_ + 2; }
  int needRows() const { return kind_ == Kind::Frame ? rows_ + 3 : rows_ + 2; }
  std::string title;  // code-page text
  // Where a pop-up stands: the screen cell of its top-left corner; -1 centres it on that axis.
  // Kept on the screen when it would reach beyond it.
  int placeRow = -1, placeCol = -1;

  void add(Control& c);  // appended to the focus order
  void remove(Control& c);
  const std::vector<Control*>& controls() const { return controls_; }
  Control* focus() const { return focus_; }
  // Gives c the focus (false when it is disabled or hidden); the old control loses it first,
  // then onFocusChange runs.
  bool setFocus(Control* c);
  // The next (back: preceding) control that can take the focus after from, wrapping; from may be
  // null. Null when no control can take the focus.
  Control* nextFocus(const Control* from, bool back) const;
  bool focusNext(bool back = false);

  CommandTable& commands() { return commands_; }
  const CommandTable& commands() const { return commands_; }
  MenuBar& menu() { return menu_; }
  StatusBar& status() { return status_; }

  bool enabled() const { return enabled_; }
  bool isOpen() const { return open_; }
  // Ends the window's loop with result (the window leaves the stack when its loop returns).
  void close(int result);
  int result() const { return result_; }
  // Runs command id when it is enabled; false otherwise.
  bool execute(int id);
  // The part of the key bar shown when its commands do not fit in one row (CommandTable::
  // drawKeyBar): the more key (Ctrl+K, before every other use of a key) or a click on the more
  // mark turns to the next part. The bar starts again at its first part whenever the commands
  // in it change (another mode). keyBarParts: the number of parts at the last drawing.
  int keyBarPart() const { return keyBarPart_; }
  int keyBarParts() const { return keyBarParts_; }
  void nextKeyBarPart();

  // Hooks for deriving windows.
  virtual bool preKey(const Key&) { return false; }
  virtual bool onKey(const Key& k);  // by default Esc closes the window with 0
  virtual void onCommand(int) {}
  virtual void onIdle() {}  // after every event: the command-enabling pass
  virtual void onTimer(int) {}
  virtual void paint(Canvas&) {}  // the window's fixed texts, on its grid
  virtual void onFocusChange(Control* /*from*/, Control* /*to*/) {}
  virtual void onEnable(bool) {}

  // Called by the App.
  void handleKey(const Key& k);  // mouse keys in screen cells
  void draw(Screen& s, bool top);
  int gridRow() const { return gridRow_; }
  int gridCol() const { return gridCol_; }

 private:
  friend class App;
  void setEnabled(bool on);
  void handleMouse(const Key& k);

  int cols_, rows_;
  Kind kind_;
  std::vector<Control*> controls_;
  Control* focus_ = nullptr;
  CommandTable commands_;
  MenuBar menu_;
  StatusBar status_;
  bool enabled_ = true, open_ = false;
  int result_ = 0;
  App* app_ = nullptr;
  void drawKeyBar(Canvas& row) const;
  mutable int gridRow_ = 0, gridCol_ = 0, keyBarRow_ = -1;
  mutable std::vector<CommandTable::Spot> keySpots_;
  mutable int keyBarPart_ = 0, keyBarParts_ = 0;
  mutable std::vector<std::vector<int>> keyBarShown_;  // the parts at the last drawing
};

}  // namespace term
