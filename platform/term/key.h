// Keys as data: one value type for every key, mouse click and resize the terminal delivers.
//
// A printable character carries its text: UTF-8 as the input parser decodes it, converted to the
// active code page before a window sees it. Ctrl and Alt letters are the lower-case letter with
// the modifier; Shift+Tab is Tab with Shift. Ctrl+M, Ctrl+I and Ctrl+H are the same bytes as
// Enter, Tab and Backspace, so they arrive as those keys.
#pragma once

#include <string>
#include <string_view>

namespace term {

enum class KeyCode : unsigned char {
  None, Char, Enter, Esc, Tab, Backspace,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Mouse,   // a button press at (row, col) of the screen
  Resize,  // the terminal changed its size
};

enum : unsigned { kShift = 1, kAlt = 2, kCtrl = 4 };

struct Key {
  KeyCode code = KeyCode::None;
  unsigned mods = 0;
  std::string text;  // Char only
  int row = -1, col = -1, button = 0;  // Mouse only: 0 left, 1 middle, 2 right

  bool is(KeyCode c, unsigned m = 0) const { return code == c && mods == m; }
  bool isChar() const { return code == KeyCode::Char && (mods & (kCtrl | kAlt)) == 0; }
  bool none() const { return code == KeyCode::None; }
};

// The same key, whatever its mouse position (a command's key against a pressed key).
bool sameKey(const Key& a, const Key& b);

Key key(KeyCode code, unsigned mods = 0);
Key chr(std::string_view text);  // a typed character (code-page bytes inside the system)
Key ctrl(char letter);
Key alt(char letter);
Key fkey(int n, unsigned mods = 0);  // F1..F12
Key mouse(int row, int col, int button = 0);

// The short name shown in the key bar and menus: "F2", "S-F3", "C-F1", "^S", "A-X", "Esc".
std::string keyName(const Key& k);

}  // namespace term
