/*
 * Fetches report pages as text lines and scrolls over them. The page commands go through dspPage,
 * which asks the owner's function for a page, replaces the lines and puts both scroll offsets back
 * to 0. Scroll keys change only these offsets, and paint draws the stored lines from them. The
 * constructor fetches nothing, so there are no lines until dspPage is called.
 */
#include "prn_preview.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage/codepage.h"
#include "platform/print/text.h"
#include "platform/term/app.h"
#include "platform/term/dialogs.h"

PrnPreview::PrnPreview(int cols, int rows, PageFn page, PrintFn print)
    : term::Window(cols, rows, Kind::Frame), page_(std::move(page)), print_(std::move(print)) {
  title = cp::tr("報表視窗");
  using term::KeyCode;
  commands().add(ID_PRV_PREV, term::key(KeyCode::PgUp), cp::tr("上頁"));
  commands().add(ID_PRV_NEXT, term::key(KeyCode::PgDn), cp::tr("下頁"));
  commands().add(ID_PRV_GOTO, term::fkey(5), cp::tr("跳頁"), term::ctrl('g'));
  commands().add(ID_PRV_PRINT, term::ctrl('p'), cp::tr("列印本頁"));
  commands().add(ID_PRV_CLOSE, term::key(KeyCode::Esc), cp::tr("關閉"));
}

void PrnPreview::dspPage(int n) {
  if (n < 1) n = 1;
  prt::Page p;
  // The call may change n: asked for page 9 of 7 it leaves 7, and with no page at all a value
  // below 1, hence the second test.
  int r = page_(n, p);
  if (n < 1) {  // no page at all
    lines_.clear();
    curPage = 1;
    showStatus();
    return;
  }
  (void)r;  // beyond the end n is the last page
  curPage = n;
  // The second figure of the status is the highest page shown so far, not the report's length:
  // going back from 5 to 2 shows "2 / 5".
  maxPage = std::max(maxPage, curPage);
  lines_ = prt::textLines(p);
  widest_ = 0;
  for (const std::string& l : lines_) widest_ = std::max(widest_, int(l.size()));
  rowOff = 0;
  colOff = 0;
  showStatus();
}

void PrnPreview::showStatus() {
  char t[64];
  std::snprintf(t, sizeof t, "%d / %d", curPage, maxPage);
  status().setText(0, cp::tr("頁次") + ": " + t);
}

// The preview takes the whole terminal, also after it was resized.
void PrnPreview::onIdle() {
  term::App* app = term::App::current();
  if (!app) return;
  int c = std::max(40, app->terminal().cols()), r = std::max(10, app->terminal().rows() - 3);
  if (c != cols() || r != rows()) resize(c, r);
}

void PrnPreview::onCommand(int id) {
  switch (id) {
    case ID_PRV_CLOSE: close(0); break;
    case ID_PRV_PREV: dspPage(curPage - 1); break;
    case ID_PRV_NEXT: dspPage(curPage + 1); break;
    case ID_PRV_GOTO: {
      term::App* app = term::App::current();
      if (!app) break;
      double n = curPage;
      if (term::askNumber(*app, cp::tr("請輸入欲查看之頁次:"), n, 5, 0) == 1) dspPage(int(n));
      break;
    }
    case ID_PRV_PRINT:
      // Calling an empty std::function would throw, so without a print function the command does
      // nothing.
      if (print_) print_(curPage);
      break;
  }
}

bool PrnPreview::onKey(const term::Key& k) {
  using term::KeyCode;
  int pageRows = rows();
  // The last offset that still fills the window: 66 lines in 21 rows give 45, and a page that fits
  // gives 0.
  int maxRow = std::max(0, int(lines_.size()) - pageRows);
  int maxCol = std::max(0, widest_ - cols());
  if (k.is(KeyCode::Up)) rowOff = std::max(0, rowOff - 1);
  else if (k.is(KeyCode::Down)) rowOff = std::min(maxRow, rowOff + 1);
  else if (k.is(KeyCode::Home)) rowOff = colOff = 0;
  else if (k.is(KeyCode::End)) rowOff = maxRow;
  else if (k.is(KeyCode::Left)) colOff = std::max(0, colOff - 10);
  else if (k.is(KeyCode::Right)) colOff = std::min(maxCol, colOff + 10);
  else if (k.is(KeyCode::Esc)) close(0);
  else return false;
  return true;
}

void PrnPreview::paint(term::Canvas& c) {
  term::Attr paper{term::kBlack, term::kWhite, 0};
  c.fill(0, 0, c.rows(), c.cols(), paper);
  for (int r = 0; r < c.rows() && rowOff + r < int(lines_.size()); ++r) {
    const std::string& line = lines_[std::size_t(rowOff + r)];
    if (int(line.size()) <= colOff) continue;
    // Start on a character boundary: half a character at the left edge shows as a blank.
    std::size_t from = std::size_t(colOff);
    int col = 0;
    // With colOff 10 and a two-byte character at bytes 9 and 10, drawing starts at byte 11 in
    // column 1, so the rest of the line keeps its columns.
    if (cp::charKind(line, from) == 2) {
      ++from;
      col = 1;
    }
    c.text(r, col, std::string_view(line).substr(from), paper, c.cols() - col);
  }
}
