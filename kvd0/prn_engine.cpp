#include "prn_engine.h"

#include <cstring>
#include <mutex>

#include "P0msg.h"
#include "P0objstr.h"
#include "platform/codepage/codepage.h"

int bUserAbort1 = 0;

PrnEngine::PrnEngine() : codes(prn::startCodes()) {}
// A preview run must end (previewEnd) before a derived report goes; this is the last resort.
PrnEngine::~PrnEngine() { previewEnd(); }

// ---------------------------------------------------------------------------------------------
// Lines and pages.

void PrnEngine::w4(int /*row*/, int col, const char* text, int /*ctx*/) {
  if (text == nullptr || !builder_) return;
  int v = 0;
  std::string_view piece;
  if (line_.place(codes, *builder_, col, text, v, piece)) {
    if (outputOn)
      builder_->text(lineNo, v, piece);
    else
      builder_->skip(v, piece.size());  // positions are still accounted
  }
  linesSinceEnd_ = true;
}

void PrnEngine::advLin(int test) {
  if (!builder_) return;
  if (!line_.endLine()) {  // a line of codes only takes no line
    builder_->restartLine();
    return;
  }
  ++advDepth;
  curRow = lineNo;
  ++lineNo;
  builder_->endLine(lineNo);
  ++lineTotal;
  linesSinceEnd_ = true;
  int count = linCount == -1 ? lineNo : linCount;
  if (advDepth == 1 && test == 1 && count > bodyLines) {
    if (toPrinter && pageNo == toPage + 1) stopPrt = 1;
    if ((testEof() == 1 || tesBrkHdr() == 1) && brkAllow == 1) {
      // the data or the outermost group ends with this line: its footers follow on this page
    } else {
      ObjStru positions;
      Data4* cur = nullptr;
      Tag4* tag = nullptr;
      Code4* cb = rptData ? d4codeBase(rptData) : nullptr;
      if (cb) positions.saveData(cb, &cur, &tag);
      pgeFtr();
      if (!stopPrt) {
        advPge();
        pgeHdr();
      }
      if (cb) positions.restoreData(1);
    }
  }
  --advDepth;
  if (toPrinter && lineTotal % 16 == 0) pumpInput();
}

void PrnEngine::advPge() {
  if (toPrinter) {
    w4eject();
    lineNo = 0;
    if (pageNo == toPage + 1) stopPrt = 1;
    return;
  }
  // A repeated page end with nothing drawn since (the report's end) ends no second page.
  if (!linesSinceEnd_) return;
  endPage();
  startPage();
  lineNo = 0;
  linesSinceEnd_ = false;
}

void PrnEngine::w4eject() {
  if (!builder_ || !toPrinter) return;
  if (!builder_->pageOpen()) startPage();
  endPage();
  startPage();
  pumpInput();
}

void PrnEngine::startPage() {
  if (!builder_ || builder_->pageOpen()) return;
  builder_->beginPage(codes, pagesOut_ + 1);
  lineNo = 0;
  line_.clear();
}

void PrnEngine::endPage() {
  if (!builder_ || !builder_->pageOpen()) return;
  prt::Page page = builder_->takePage();
  if (toPrinter && !outputOn) return;  // a page before fromPage
  putPage(std::move(page));
}

void PrnEngine::putPage(prt::Page&& page) {
  if (!sink_ || !sinkError_.empty() || cancel_) return;
  page.number = ++pagesOut_;
  if (!sink_->put(page)) {
    sinkError_ = sink_->error().empty() ? "write failed" : sink_->error();
    stopPrt = 1;
    if (!toPrinter) spoolFailed_ = true;  // the window shows it (errInfo −120)
    return;
  }
  if (!toPrinter) yieldPage();  // the preview has its page: wait until it asks for more
}

// ---------------------------------------------------------------------------------------------
// Look-ahead at a full page.

int PrnEngine::testEof() {
  if (!rptData) return 0;
  if (d4eof(rptData)) return 1;
  long rec = d4recNo(rptData);
  d4skip(rptData, 1);
  int r = (filterCk() != 0 || d4eof(rptData)) ? 1 : 0;
  d4go(rptData, rec);
  return r;
}

int PrnEngine::tesBrkHdr() {
  if (peekBrk != 1 || !rptData) return 0;
  if (d4eof(rptData)) return 0;
  long rec = d4recNo(rptData);
  d4skip(rptData, 1);
  int r = 0;
  if (d4eof(rptData)) {
    r = 1;
  } else {
    // Whether the next record begins a new outermost group; the look-ahead ends no data.
    int saveLev = brkLev, saveEnd = endData;
    brkLev = 1;
    r = (chkOver() != 0 || filterCk() != 0) ? 1 : 0;
    brkLev = saveLev;
    endData = saveEnd;
  }
  d4go(rptData, rec);
  return r;
}

// ---------------------------------------------------------------------------------------------
// The break cycle.

void PrnEngine::doSkip() {
  if (rptData && !d4eof(rptData)) d4skip(rptData, 1);
}

// The group headers of the levels from brkLev down to brkLevels (the level never passes
// brkLevels: the key buffers end there).
void PrnEngine::doBrkHdr() {
  brkState = 0;
  if (brkLev > brkLevels) brkLev = brkLevels;
  if (chkOver() != 0) return;
  for (;;) {
    brkHdr1(0);
    ++brkLev;
    if (brkLev > brkLevels) {
      brkLev = brkLevels;
      return;
    }
    if (bUserAbort1) {
      stopPrt = 1;
      return;
    }
    if (chkOver() != 0) return;
  }
}

// The records of the innermost group, then its footer.
void PrnEngine::doDetail() {
  if (chkOver() != 0) return;
  do {
    detail();
    doSkip();
    if (chkOver() != 0) {
      brkFtr();
      --brkLev;
      return;
    }
    if (bUserAbort1) {
      stopPrt = 1;
      return;
    }
  } while (chkOver() == 0);
}

// The footers of the outer groups that end with the innermost one.
void PrnEngine::doBrkFtr() {
  brkState = 0;
  if (brkLev != brkLevels - 1 || chkOver() == 0) return;
  do {
    if (brkLev <= 0) {
      brkLev = 0;
      return;
    }
    brkFtr();
    --brkLev;
    if (bUserAbort1) {
      stopPrt = 1;
      return;
    }
  } while (chkOver() != 0);
}

void PrnEngine::saveBrkKeys() {
  for (int l = 1; l <= brkLevels && l <= 5; ++l) brkKeys[l - 1] = breakKey(l);
}

int PrnEngine::stdChkOver() {
  if (stopPrt) return 1;
  if (brkLev >= 0 && (!rptData || d4eof(rptData) || filterCk() == 1)) {
    endData = 1;
    return 1;
  }
  for (int l = 1; l <= brkLev && l <= brkLevels && l <= 5; ++l)
    if (breakKey(l) != brkKeys[l - 1]) return 1;
  return 0;
}

void PrnEngine::stdReport() {
  if (brkLev == 0 || resumed) {
    resumed = 0;
    saveBrkKeys();
  }
  while (chkOver() == 0) {
    doBrkHdr();
    if (brkState) break;
    doDetail();
    if (brkState) break;
    doBrkFtr();
    if (brkState) break;
    ++brkLev;
    saveBrkKeys();
  }
  if (!stopPrt && !brkState) endData = 1;
}

void PrnEngine::pgeHdrStart() {
  if (!toPrinter) return;
  showPrintPage(pageNo);
  if (!outputOn && pageNo == fromPage) outputOn = true;
}

void PrnEngine::pgeHdrEnd() {
  ++pageNo;
  ftrDone = 0;
  linCount = 1;
}

// ---------------------------------------------------------------------------------------------
// Runs.

void PrnEngine::resetRun() {
  bUserAbort1 = 0;  // a stop belongs to the run it stopped
  pageNo = 1;
  brkLev = 1;
  stopPrt = endData = 0;
  lineNo = curRow = 0;
  lineTotal = 0;
  brkState = 0;
  resumed = 0;
  brkAllow = 1;
  advDepth = 0;
  ftrDone = 0;
  firstDtl = 1;
  codes = prn::startCodes();
  line_.clear();
  linesSinceEnd_ = false;
  pagesOut_ = 0;
  spoolFailed_ = false;
  spoolErrorShown_ = false;
  cancel_ = false;  // no preview run is left (previewEnd came first)
  sinkError_.clear();
  builder_.reset();
  sink_ = nullptr;
}

prt::Paper PrnEngine::reportPaper(int queueDpiY) const {
  return prt::paperFor(pagWidth, pagLength,
                       orientation == 2 ? prt::Orientation::kLandscape : prt::Orientation::kPortrait,
                       queueDpiY);
}

bool PrnEngine::printRun(prt::PageSink& sink, int from, int to, const prt::Paper& paper, int dpiX, int dpiY) {
  previewEnd();
  resetRun();
  toPrinter = 1;
  fromPage = from < 1 ? 1 : from;
  toPage = to < fromPage ? fromPage : to;
  outputOn = fromPage <= 1;
  sink_ = &sink;
  builder_ = std::make_unique<prt::PageBuilder>(paper, dpiX, dpiY);
  builder_->setCodePage(cp::active());
  rptSer();
  bool ok = sinkError_.empty();
  if (bUserAbort1) {
    // Stopped by the user: the document is not finished, so a print job is dropped whole.
    sinkError_.clear();
    ok = false;
  } else if (!sink.finish() && ok) {
    sinkError_ = sink.error().empty() ? "finish failed" : sink.error();
    ok = false;
  }
  builder_.reset();
  sink_ = nullptr;
  outputOn = true;
  return ok;
}

// One run of the report, the same for the printer and the preview: rptHdr, pgeHdr, report()
// until the data ends or the run stops, rptFtr with the page look-ahead off, endRpt.
void PrnEngine::rptSer() {
  startPage();
  rptHdr();
  pgeHdr();
  brkLev = 0;
  brkState = 0;
  while (!stopPrt && !endData) {
    long lines = lineTotal, rec = rptData ? d4recNo(rptData) : 0;
    report();
    if (lineTotal == lines && (rptData ? d4recNo(rptData) : 0) == rec && !stopPrt) endData = 1;  // no progress
  }
  brkAllow = 0;
  rptFtr();
  brkAllow = 1;
  endRpt();
  if (toPrinter || linesSinceEnd_) endPage();
  brkState = 0;
}

// The preview's run is the printer's run on a second thread that hands each finished page to
// the spool and then waits until the preview asks for the next: the two threads take turns, so
// only one of them ever runs, and the preview's pages are exactly the printer's.
void PrnEngine::previewStart(prt::Spool& spool, const prt::Paper& paper) {
  previewEnd();
  resetRun();
  toPrinter = 0;
  fromPage = 1;
  toPage = 9999;
  outputOn = true;
  sink_ = &spool;
  builder_ = std::make_unique<prt::PageBuilder>(paper);
  builder_->setCodePage(cp::active());
  cancel_ = false;
  workerDone_ = false;
  workerTurn_ = false;
  worker_ = std::thread([this] {
    {
      std::unique_lock<std::mutex> l(turn_);
      turnCv_.wait(l, [this] { return workerTurn_; });
    }
    rptSer();
    std::lock_guard<std::mutex> l(turn_);
    workerDone_ = true;
    workerTurn_ = false;
    turnCv_.notify_all();
  });
  runTurn();  // page 1
}

void PrnEngine::runTurn() {
  {
    std::unique_lock<std::mutex> l(turn_);
    if (workerDone_) return;
    workerTurn_ = true;
    turnCv_.notify_all();
    turnCv_.wait(l, [this] { return !workerTurn_; });
  }
  if (spoolFailed_ && !spoolErrorShown_) {  // shown on the window's thread
    spoolErrorShown_ = true;
    auto* spool = dynamic_cast<prt::Spool*>(sink_);
    errInfo(spool ? spool->path().c_str() : "", -120);
  }
}

void PrnEngine::yieldPage() {
  std::unique_lock<std::mutex> l(turn_);
  if (cancel_) return;
  workerTurn_ = false;
  turnCv_.notify_all();
  turnCv_.wait(l, [this] { return workerTurn_ || cancel_; });
}

void PrnEngine::previewMore() {
  if (worker_.joinable()) runTurn();
}

void PrnEngine::previewPages(int page) {
  auto* spool = dynamic_cast<prt::Spool*>(sink_);
  while (spool && spool->pages() < page && !previewDone()) runTurn();
}

bool PrnEngine::previewDone() const {
  std::lock_guard<std::mutex> l(turn_);
  return workerDone_;
}

void PrnEngine::previewEnd() {
  if (worker_.joinable()) {
    {
      // The preview closed before the end: the run winds down without output.
      std::lock_guard<std::mutex> l(turn_);
      cancel_ = true;
      stopPrt = 1;
      workerTurn_ = true;
      turnCv_.notify_all();
    }
    worker_.join();
  }
  workerDone_ = true;
  stopPrt = endData = 0;
  builder_.reset();
  sink_ = nullptr;
}
