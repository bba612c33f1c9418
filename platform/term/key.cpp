/*
 * Builds Key values, compares them and spells them for display. Each builder starts from a default
 * Key and sets just the fields its kind uses, so a mouse key has no text and a character keeps row
 * and col at -1. sameKey can then match a pressed key against a stored one by code, modifiers and,
 * for characters, text.
 */
#include "platform/term/key.h"

namespace term {

bool sameKey(const Key& a, const Key& b) {
  if (a.code != b.code || a.mods != b.mods) return false;
  return a.code != KeyCode::Char || a.text == b.text;
}

Key key(KeyCode code, unsigned mods) {
  Key k;
  k.code = code;
  k.mods = mods;
  return k;
}

Key chr(std::string_view text) {
  Key k = key(KeyCode::Char);
  k.text = std::string(text);
  return k;
}

static Key letter(char c, unsigned mods) {
  // Lower case here makes ctrl('S') and ctrl('s') the same key for sameKey.
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  Key k = key(KeyCode::Char, mods);
  k.text = std::string(1, c);
  return k;
}

Key ctrl(char c) { return letter(c, kCtrl); }
Key alt(char c) { return letter(c, kAlt); }

Key fkey(int n, unsigned mods) {
  // A number outside 1..12 gives a None key; 3 gives F1 + 2 = F3.
  if (n < 1 || n > 12) return Key{};
  return key(KeyCode(int(KeyCode::F1) + n - 1), mods);
}

Key mouse(int row, int col, int button) {
  Key k = key(KeyCode::Mouse);
  k.row = row;
  k.col = col;
  k.button = button;
  return k;
}

std::string keyName(const Key& k) {
  // Indexed by KeyCode, so the order must follow the enum.
  static const char* const names[] = {
      "",     "",     "Enter", "Esc",  "Tab",  "BkSp", "Up",   "Down", "Left", "Right",
      "Home", "End",  "PgUp",  "PgDn", "Ins",  "Del",  "F1",   "F2",   "F3",   "F4",
      "F5",   "F6",   "F7",    "F8",   "F9",   "F10",  "F11",  "F12",  "Mouse", "Resize"};
  std::string prefix;
  // Ctrl alone gives "^S"; with Alt as well the prefixes below give "C-A-S".
  if (k.code == KeyCode::Char && k.mods == kCtrl) {
    std::string t = k.text;
    for (char& c : t)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return "^" + t;
  }
  if (k.mods & kCtrl) prefix += "C-";
  if (k.mods & kAlt) prefix += "A-";
  if (k.mods & kShift) prefix += "S-";
  if (k.code == KeyCode::Char) {
    std::string t = k.text;
    if (k.mods & kAlt)
      for (char& c : t)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return prefix + t;
  }
  return prefix + names[int(k.code)];
}

}  // namespace term
