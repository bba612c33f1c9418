#include "platform/term/commands.h"

#include "platform/term/control.h"

namespace term {

Command& CommandTable::add(int id, Key key, std::string label, Key alt) {
  Command c;
  c.id = id;
  c.key = std::move(key);
  c.alt = std::move(alt);
  c.label = std::move(label);
  rows_.push_back(std::move(c));
  return rows_.back();
}

Command* CommandTable::find(int id) {
  for (Command& c : rows_)
    if (c.id == id) return &c;
  return nullptr;
}

const Command* CommandTable::find(int id) const {
  return const_cast<CommandTable*>(this)->find(id);
}

void CommandTable::enable(int id, bool on) {
  if (Command* c = find(id)) c->enabled = on;
}

bool CommandTable::enabled(int id) const {
  const Command* c = find(id);
  return c && c->enabled;
}

const Command* CommandTable::match(const Key& k) const {
  for (const Command& c : rows_)
    if (c.enabled && ((!c.key.none() && sameKey(c.key, k)) || (!c.alt.none() && sameKey(c.alt, k))))
      return &c;
  return nullptr;
}

std::string CommandTable::shownKey(const Command& c) {
  return keyName(c.alt.none() ? c.key : c.alt);
}

std::vector<std::pair<int, int>> CommandTable::drawKeyBar(Canvas& cv) const {
  std::vector<std::pair<int, int>> spots;
  cv.fill(0, 0, 1, cv.cols(), Palette::bar());
  int col = 0;
  for (const Command& c : rows_) {
    if (!c.enabled || !c.inKeyBar || (c.key.none() && c.alt.none())) continue;
    std::string k = shownKey(c);
    int need = int(k.size()) + int(c.label.size()) + 1;
    if (col + need > cv.cols()) break;  // the rest does not fit: cut between commands
    spots.emplace_back(col, c.id);
    cv.text(0, col, k, Palette::barKey());
    cv.text(0, col + int(k.size()), c.label, Palette::bar());
    col += need;
  }
  return spots;
}

}  // namespace term
