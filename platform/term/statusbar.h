// The status bar: panes across one row. A pane of width 0 takes the free width (the message
// pane); the others have fixed widths (a mode word). Texts are code-page texts, cut on a
// character boundary to the pane.
#pragma once

#include <string>
#include <vector>

#include "platform/term/screen.h"

namespace term {

class StatusBar {
 public:
  // Sets the panes by their widths (0: the free width). A window starts with one free pane.
  void setPanes(std::vector<int> widths);
  int panes() const { return int(panes_.size()); }
  void setText(int pane, std::string text);
  const std::string& text(int pane) const;
  void draw(Canvas& row) const;

 private:
  struct Pane {
    int width;
    std::string text;
  };
  std::vector<Pane> panes_{{0, {}}};
};

}  // namespace term
