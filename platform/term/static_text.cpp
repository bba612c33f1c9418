/*
 * Draws one text, cut or padded to its width.
 */
#include "platform/term/static_text.h"

namespace term {

// The base is initialized before the member, so t.size() is read before t is moved from.
StaticText::StaticText(int row, int col, std::string t, int width)
    : Control(row, col, width < 0 ? int(t.size()) : width), text(std::move(t)) {
  tabStop = false;
}

void StaticText::draw(Canvas& c, bool) const {
  c.text(0, 0, text, background(), width);
}

}  // namespace term
