#include "Win_prnt.h"

#include <unistd.h>

#include <cstdio>

#include "P0glob.h"
#include "P0msg.h"
#include "P0tmpmk.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "prn_abort.h"
#include "prn_print.h"
#include "prn_preview.h"

WinPrnt::WinPrnt(unsigned id, term::Window* parent, int cols, int rows, int pt, int num, int den, int disable,
                 unsigned tb)
    : WinFram(id, parent, cols, rows, pt, num, den, tb), disableParent(disable) {
  fidPad = 6;
  curMode = 1;
  srcName = "Win_prnt";
}

WinPrnt::~WinPrnt() { previewEnd(); }

int WinPrnt::Create1() {
  WinFram::Create1();
  status().setPanes({0, 8});
  modePane = 1;
  using term::KeyCode;
  if (!commands().find(ID_ESC)) addCmd(ID_ESC, term::key(KeyCode::Esc), cp::tr("離開"));
  if (!commands().find(ID_PRT)) addCmd(ID_PRT, term::ctrl('p'), cp::tr("列印"));
  if (!commands().find(ID_SCR)) addCmd(ID_SCR, term::ctrl('s'), cp::tr("預覽"));
  // Ctrl+F1 does not reach every terminal: F2 stands in for it.
  if (!commands().find(ID_PLIST)) addCmd(ID_PLIST, term::fkey(1, term::kCtrl), cp::tr("選單"), term::fkey(2));
  return 0;
}

void WinPrnt::OnClose() {
  parentOff = 0;
  close(modalRet);
}

void WinPrnt::escPrc() {
  modalRet = 0;
  OnClose();
}

std::string WinPrnt::modeWord(int mode) const {
  return mode == 0 ? cp::tr("設定範圍") : cp::tr("準備列印");
}

void WinPrnt::updModStr(int mode) {
  WinFram::updModStr(mode);
  dudModStat(ID_SCR, mode == 0);
  dudModStat(ID_PRT, mode == 0);
  if (commands().find(ID_FUN1)) dudModStat(ID_FUN1, mode != 0);
}

void WinPrnt::intVar() {
  // The start button "確定" is the last field of every criteria screen: the cursor reaches it in
  // turn, and Space on it starts.
  for (int i = 0; i < fidCount; ++i)
    if (scrfid_st* f = fidAt(i); f && f->is("OK") && f->control) f->control->tabStop = true;
  blankParams();
}

void WinPrnt::setScr_t(int i) {
  scrGet(i);
  focusUnlocked(i);
}

// The focus moved, in either state (a report window has no browse mode).
void WinPrnt::fidChang() {
  if (paramFocusMoved(wndToScrt(focus()))) fieldEntered(curFid);
}

bool WinPrnt::OnKeyDown(const term::Key& k) {
  using term::KeyCode;
  if (k.is(KeyCode::Enter) || k.is(KeyCode::Down)) {
    term::Control* next = focus() ? GetNextDlgTabItem1(focus(), 0) : nullptr;
    if (!focus() || !next || next == focus()) {
      chkFid(curFid);  // the only field with a tab stop is still checked
      return true;
    }
    setFidFocus(next);
    return true;
  }
  return WinFram::OnKeyDown(k);
}

// Typed characters always belong to the field (a report window has no letter commands); the
// other keys as in every frame.
bool WinPrnt::preKey(const term::Key& k) {
  auto* open = dynamic_cast<term::Combo*>(focus());
  if (enabled() && k.isChar() && !(open && open->isOpen())) {
    lastKey = keyCode(k);
    lastKeyFull = k;
    if (focus() && focus()->enabled) focus()->onKey(k);
    return true;
  }
  return WinFram::preKey(k);
}

void WinPrnt::plist1() { plist(curFid); }

std::optional<term::Attr> WinPrnt::OnCtlColor(int) { return std::nullopt; }

void WinPrnt::endPrtPrc() { msg(1, cp::tr("列印完畢!").c_str(), nullptr); }

void WinPrnt::drawBMP(int) { prtDpiX = short(choice_.dpiX); }

void WinPrnt::choSet(int id) {
  getFidText(curFid);
  switch (id) {
    case ID_ESC: escPrc(); break;
    case ID_PLIST: plist1(); break;
    case ID_SCR: scrPrc(); break;
    case ID_PRT: prtPrc(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// The preview.

void WinPrnt::scrPrc() {
  if (genDoc() == 0) {
    msg(0, cp::tr("查無符合條件資料!").c_str(), nullptr);
    return;
  }
  prtWrk(0);
}

void WinPrnt::prtWrk(int mode) {
  if (mode == 1) {
    if (!job_) return;
    abBox = nullptr;
    auto box = std::make_unique<CAbPrnt>();
    abBox = box.get();
    box->setName(title);
    box->setLastPage(std::to_string(choice_.toPage));
    printRun(*job_, choice_.fromPage, choice_.toPage, reportPaper(choice_.queueDpiY), choice_.dpiX, choice_.dpiY);
    box->closeBox();
    abBox = nullptr;
    return;
  }
  // The spool: a file of a temporary name of this process in the temporary folder, which the
  // preview removes when it closes (and no other file).
  std::string folder = tmpfile_dir.empty() ? std::string(".") : tmpfile_dir;
  std::string name = qmt::claimTempName(folder, "##");
  prt::Spool spool;
  if (name.empty() || !spool.create(folder + "/" + name + ".PRV")) {
    if (!name.empty()) qmt::releaseTempName(folder, name);
    msg(0, cp::tr("暫時檔名產生失敗!").c_str(), nullptr);
    return;
  }
  spool_ = &spool;
  previewStart(spool, reportPaper());
  term::App* app = term::App::current();
  if (app && !spoolFailed()) {
    int cols = std::max(40, app->terminal().cols());
    int rows = std::max(10, app->terminal().rows() - 3);
    PrnPreview view(cols, rows, [this](int& n, prt::Page& out) { return DoDraw(n, out); },
                    [this](int n) { prtPage(n); });
    preview_ = &view;
    view.dspPage(1);
    if (!spoolFailed()) app->runModal(view);
    preview_ = nullptr;
  }
  previewEnd();  // the run's thread is done with the spool
  spool.remove();
  qmt::releaseTempName(folder, name);
  spool_ = nullptr;
}

int WinPrnt::DoDraw(int& n, prt::Page& out) {
  if (!spool_) {
    n = 0;
    return -1;
  }
  int r = 0;
  if (n > spool_->pages()) {
    bool done = previewDone();
    previewPages(n);
    if (n > spool_->pages()) {
      n = spool_->pages();
      r = done ? -1 : 0;
    }
  }
  if (n < 1 || n > spool_->pages() || !spool_->read(n, out)) {
    n = spool_->pages() > 0 ? std::min(n, spool_->pages()) : 0;
    return -1;
  }
  return r;
}

void WinPrnt::prtPage(int n) {
  if (!spool_ || n < 1 || n > spool_->pages()) return;
  PrintChoice c;
  c.fromPage = c.toPage = n;
  c.lockRange = true;
  c.device = prtPort;
  std::unique_ptr<prt::PageSink> sink = openPrintJob(c);
  if (!sink) return;
  keepPrinter(c);
  {
    CAbPrnt box;
    box.setName(title);
    box.setLastPage(std::to_string(n));
    box.setCurPage(n);
    auto reader = spool_->reader(n, n);
    prt::copyPages(reader, *sink, 1, 0);
    sink->finish();
  }
  msg(1, cp::tr("列印完畢!").c_str(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The printer run.

void WinPrnt::prtPrc() {
  genDoc();  // an empty report still prints its headers and footers
  choice_ = PrintChoice{};
  choice_.fromPage = 1;
  choice_.toPage = 9999;
  choice_.device = prtPort;  // a printer kept presets the dialog
  job_ = openPrintJob(choice_);
  if (!job_) return;  // cancelled: nothing more
  keepPrinter(choice_);
  if (choice_.toPage < choice_.fromPage) choice_.toPage = choice_.fromPage;
  prtWrk(1);
  job_.reset();
  if (!sinkError().empty()) msg(0, sinkError().c_str(), nullptr);
  endPrtPrc();
}

// The printer chosen is kept: the queue as the port, what it is sent as the driver, and its
// printer family as the device name (the slip layouts test "EPSON", "NEC").
void WinPrnt::keepPrinter(const PrintChoice& c) {
  prtPort = c.device;
  prtDriver = c.driver;
  prtDevice = c.family;
}

void WinPrnt::showPrintPage(int page) {
  if (abBox) abBox->setCurPage(page);
}

void WinPrnt::pumpInput() {
  if (abBox) abBox->pump();
}

std::unique_ptr<prt::PageSink> WinPrnt::openPrintJob(PrintChoice& choice) { return prn::openPrintJob(choice, title); }
