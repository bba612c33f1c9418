/*
 * Draws the covered cells in the opposite reverse style to the rest.
 */
#include "platform/term/progress_bar.h"

#include <algorithm>

namespace term {

int ProgressBar::filled() const {
  if (upper <= lower) return 0;
  // Clamping keeps the result within 0..width; position 45 of 0..100 over 30 cells gives 13.
  long long p = std::clamp(position, lower, upper) - lower;
  return int(p * width / (upper - lower));
}

void ProgressBar::draw(Canvas& c, bool) const {
  Attr rest = colour ? *colour : Palette::field();
  Attr done = rest;
  done.style ^= kReverse;
  int n = filled();
  c.fill(0, 0, 1, n, done);
  c.fill(0, n, 1, width - n, rest);
}

}  // namespace term
