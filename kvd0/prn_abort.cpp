/*
 * Shows the progress of a print job and lets the user stop it. The constructor opens the box, the
 * job reports pages with setCurPage and calls pump, and a false answer from pump tells it to end.
 * Stopping closes the window but not the object, so the job can still read the mark afterwards.
 */
#include "prn_abort.h"

#include <cstdio>

#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "prn_engine.h"

CAbPrnt::CAbPrnt() : term::Window(36, 7, Kind::Popup), stop_(5, 12, cp::tr("中斷列印")) {
  bUserAbort1 = 0;
  stop_.isDefault = true;
  stop_.onPress = [this] { stop(); };
  add(stop_);
  setFocus(&stop_);
  // Without a window system up_ stays false, and pump, redraw and close then do nothing to the
  // screen.
  if (term::App* app = term::App::current()) {
    app->openModeless(*this);
    up_ = true;
  }
}

CAbPrnt::~CAbPrnt() { closeBox(); }

void CAbPrnt::setName(const std::string& t) { name_ = t; }
void CAbPrnt::setLastPage(const std::string& t) { last_ = t.substr(0, cp::cutPos(t, 5)); }

void CAbPrnt::setCurPage(int page) {
  char t[16];
  std::snprintf(t, sizeof t, "%d", page);
  // Only the first five digits are kept, so page 123456 shows as "12345".
  cur_ = std::string(t).substr(0, 5);
  if (up_)
    if (term::App* app = term::App::current()) app->redraw();
}

bool CAbPrnt::pump() {
  if (up_)
    if (term::App* app = term::App::current()) app->pump();
  return bUserAbort1 == 0;
}

void CAbPrnt::closeBox() {
  if (!up_) return;
  // Cleared before the close, so a further call, such as the destructor's after a stop, returns at
  // once.
  up_ = false;
  if (term::App* app = term::App::current()) app->closeModeless(*this);
}

// The button and closing the box stop the job alike.
void CAbPrnt::stop() {
  bUserAbort1 = 1;
  closeBox();
}

bool CAbPrnt::onKey(const term::Key& k) {
  if (k.is(term::KeyCode::Esc)) {
    stop();
    return true;
  }
  return false;
}

void CAbPrnt::paint(term::Canvas& c) {
  term::Attr a = term::Palette::popup();
  c.text(0, 2, cp::tr("###  報表列印中... ###"), a);
  c.text(1, 2, cp::tr("報表名稱 :"), a);
  c.text(1, 13, name_, a, c.cols() - 14);
  c.text(2, 2, cp::tr("最終頁次 :"), a);
  c.text(2, 13, last_, a);
  c.text(3, 2, cp::tr("目前頁次 :"), a);
  c.text(3, 13, cur_, a);
}
