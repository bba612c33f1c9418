// The command table of a window: one row per command with its key, an alternative key (for keys
// some terminals cannot deliver), its label and whether it is enabled. The key bar and the menus
// are drawn from it, and a pressed key finds its command in it, so every command has a key and
// the key bar shows it.
#pragma once

#include <string>
#include <vector>

#include "platform/term/key.h"
#include "platform/term/screen.h"

namespace term {

struct Command {
  int id = 0;
  Key key;
  Key alt;            // none when the key always arrives
  std::string label;  // code-page text
  bool enabled = true;
  bool inKeyBar = true;
};

class CommandTable {
 public:
  Command& add(int id, Key key, std::string label, Key alt = {});
  Command* find(int id);
  const Command* find(int id) const;
  void enable(int id, bool on);
  bool enabled(int id) const;
  // The enabled command whose key or alternative key is k; null when none.
  const Command* match(const Key& k) const;
  const std::vector<Command>& all() const { return rows_; }

  // The name shown for a command: its alternative key when it has one (that one always arrives).
  static std::string shownKey(const Command& c);
  // The key bar: the enabled commands with their keys, cut at the width. Returns, per drawn
  // command, its first column and id (for clicks).
  std::vector<std::pair<int, int>> drawKeyBar(Canvas& c) const;

 private:
  std::vector<Command> rows_;
};

}  // namespace term
