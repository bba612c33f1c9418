// The page preview: a frame over the report window that shows one page of the report at a time
// on the terminal, as the text rendering of the page model (each text at its own column).
//
// Keys (all in the key bar): PgUp / PgDn the previous and next page, F5 (Ctrl+G) go to a page,
// Ctrl+P print the page on view, Esc close. Up, Down, Home, End scroll the page's lines; Left
// and Right scroll sideways by ten columns for lines wider than the screen.
//
// Pages come from the owner through a function with the meaning of DoDraw: it gives page n,
// making the pages up to n when they are not made yet; when n lies beyond the report's end it
// gives the last page and sets n to it (-1 when there is no page at all).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/print/page.h"
#include "platform/term/window.h"

enum : int { ID_PRV_CLOSE = 335, ID_PRV_PREV = 336, ID_PRV_NEXT = 337, ID_PRV_GOTO = 338, ID_PRV_PRINT = 339 };

class PrnPreview : public term::Window {
 public:
  // page(n, out): 0 with page n in out; -1 when n was beyond the end (n set to the last page,
  // which is in out) or there is none (n 0).
  using PageFn = std::function<int(int& n, prt::Page& out)>;
  using PrintFn = std::function<void(int n)>;
  PrnPreview(int cols, int rows, PageFn page, PrintFn print);

  int curPage = 1;  // the page on view
  int maxPage = 0;  // the highest page shown
  int rowOff = 0, colOff = 0;
  void dspPage(int n);
  const std::vector<std::string>& lines() const { return lines_; }

  void onIdle() override;  // follows the terminal's size
  void onCommand(int id) override;
  bool onKey(const term::Key& k) override;
  void paint(term::Canvas& c) override;

 private:
  void showStatus();
  PageFn page_;
  PrintFn print_;
  std::vector<std::string> lines_;
  int widest_ = 0;
};
