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

  // The key bar: the enabled commands with their keys, in the order they were added. When they
  // do not all fit in the bar's width, the bar is shown in parts: each part holds the commands
  // that fit before its more mark, which stands in the last cells: the more key's name (Ctrl+K,
  // reserved for it: no command may use it), "更多" and the part's number ("1/2"). The more key
  // (or a click on the mark) turns to the next part, and after the last part to the first.
  static Key moreKey();
  static std::string moreMark(int part, int parts);  // code-page text after the key's name
  // The ids of the bar's commands, a list per part (one part when all fit; none when empty).
  std::vector<std::vector<int>> keyBarParts(int width) const;
  struct Spot {
    int col, width, id;  // id kMoreSpot: the more mark
  };
  static constexpr int kMoreSpot = -1;
  // Draws part `part` (taken modulo the number of parts) and returns where each drawn command
  // and the more mark stand (for clicks).
  std::vector<Spot> drawKeyBar(Canvas& c, int part = 0) const;

 private:
  std::vector<std::vector<const Command*>> parts(int width) const;
  std::vector<Command> rows_;
};

}  // namespace term
