/*
 * Stores commands in the order added and answers two questions about them: which one a key means,
 * and how they share out the key bar. parts does the packing for both keyBarParts and drawKeyBar,
 * so the ids listed and the cells drawn agree for the same width. Widths count the bytes of the
 * shown key name and label plus one blank. Pointers and references handed out point into rows_, so
 * adding a command may leave them dangling.
 */
#include "platform/term/commands.h"

#include <algorithm>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/term/control.h"

namespace term {

// Use the returned reference to set further fields before the next add, which may move the rows.
Command& CommandTable::add(int id, Key key, std::string label, Key alt) {
  Command c;
  c.id = id;
  c.key = std::move(key);
  c.alt = std::move(alt);
  c.label = std::move(label);
  rows_.push_back(std::move(c));
  return rows_.back();
}

// With duplicate ids the first row added is found, and enable changes that row alone.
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

// Disabled rows are passed over, so two commands may share a key as long as one is enabled at a
// time; otherwise the earlier row wins.
const Command* CommandTable::match(const Key& k) const {
  for (const Command& c : rows_)
    if (c.enabled && ((!c.key.none() && sameKey(c.key, k)) || (!c.alt.none() && sameKey(c.alt, k))))
      return &c;
  return nullptr;
}

std::string CommandTable::shownKey(const Command& c) {
  return keyName(c.alt.none() ? c.key : c.alt);
}

namespace {

bool inBar(const Command& c) { return c.enabled && c.inKeyBar && !(c.key.none() && c.alt.none()); }

// The cells a command takes in the bar, with the blank after it.
int cellsOf(const Command& c) { return int(CommandTable::shownKey(c).size() + c.label.size()) + 1; }

// part counts from 0 here, while moreMark shows it from 1.
int markCells(int part, int parts) {
  return int(keyName(CommandTable::moreKey()).size() + CommandTable::moreMark(part, parts).size());
}

}  // namespace

Key CommandTable::moreKey() { return ctrl('k'); }

std::string CommandTable::moreMark(int part, int parts) {
  return cp::tr("更多") + std::to_string(part + 1) + "/" + std::to_string(parts);
}

std::vector<std::vector<const Command*>> CommandTable::parts(int width) const {
  std::vector<const Command*> shown;
  int all = 0;
  for (const Command& c : rows_)
    if (inBar(c)) shown.push_back(&c), all += cellsOf(c);
  if (shown.empty()) return {};
  if (all <= width) return {shown};  // one part, no mark
  // The mark's width grows with the number of parts: pack again until the guess holds.
  for (int guess = 9;; guess = guess * 10 + 9) {
    int room = width - markCells(guess - 1, guess);  // a blank stays before the mark
    std::vector<std::vector<const Command*>> out(1);
    int col = 0;
    for (const Command* c : shown) {
      int need = cellsOf(*c);
      // With width 80 and a 13-cell mark, room is 67: commands of 30, 30 and 25 cells put two in
      // the first part, as 60+25 passes 67. The test for an empty part keeps an oversized command
      // from opening new parts forever.
      if (col + need > room && !out.back().empty()) out.emplace_back(), col = 0;
      out.back().push_back(c);  // a command wider than the room stands alone, cut
      col += need;
    }
    if (int(out.size()) <= guess) return out;
  }
}

std::vector<std::vector<int>> CommandTable::keyBarParts(int width) const {
  std::vector<std::vector<int>> ids;
  for (const auto& part : parts(width)) {
    ids.emplace_back();
    for (const Command* c : part) ids.back().push_back(c->id);
  }
  return ids;
}

std::vector<CommandTable::Spot> CommandTable::drawKeyBar(Canvas& cv, int part) const {
  std::vector<Spot> spots;
  cv.fill(0, 0, 1, cv.cols(), Palette::bar());
  std::vector<std::vector<const Command*>> all = parts(cv.cols());
  if (all.empty()) return spots;
  int n = int(all.size());
  // The second modulo handles negative numbers: part -1 of 3 becomes 2, the last one.
  part = ((part % n) + n) % n;
  int markAt = n > 1 ? cv.cols() - markCells(part, n) : cv.cols();
  int end = n > 1 ? markAt - 1 : cv.cols();  // the commands' cells end here
  int col = 0;
  for (const Command* c : all[std::size_t(part)]) {
    if (col >= end) break;
    std::string k = shownKey(*c);
    // The blank after the command is neither drawn nor clickable, and the width is cut at end.
    int w = std::min(cellsOf(*c) - 1, end - col);
    spots.push_back({col, w, c->id});
    cv.text(0, col, k, Palette::barKey(), w);
    if (int(k.size()) < w) cv.text(0, col + int(k.size()), c->label, Palette::bar(), w - int(k.size()));
    col += cellsOf(*c);
  }
  if (n > 1) {
    std::string k = keyName(moreKey());
    // The mark's spot reaches the right edge, so a click anywhere on it turns the bar.
    spots.push_back({markAt, cv.cols() - markAt, kMoreSpot});
    cv.text(0, markAt, k, Palette::barKey());
    cv.text(0, markAt + int(k.size()), moreMark(part, n), Palette::bar());
  }
  return spots;
}

}  // namespace term
