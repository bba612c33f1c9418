// The report engine: one control-break run over a report's driving table, laid out on pages.
//
// A report module derives (through WinPrnt) and fills the hooks: rptHdr, pgeHdr, report,
// brkHdr1, detail, brkFtr, chkOver, filterCk, pgeFtr, rptFtr, endRpt. The engine walks the
// driving table `rptData` through up to five break levels, lays the module's texts out with the
// print-line codes (prn_codes.h) and hands finished pages on one at a time:
//   - the preview run (toPrinter 0) appends each page to a spool (prt::Spool) and pauses after
//     it until the preview asks for the next (the run goes on in a thread of its own, taking
//     turns with the window's thread), so the preview makes a page only when it is first looked
//     at, and exactly as the printer gets it; a failed spool write ends the run with errInfo −120;
//   - the printer run (toPrinter 1) hands pages fromPage … toPage to a sink (a PDF, printer
//     stream or CUPS job); pages before fromPage are made with the output off and dropped.
// Both runs draw through the same code: the preview shows exactly the pages the printer gets.
//
// The cycle (what a module's hooks may rely on):
//   run:      rptHdr, pgeHdr, brkLev 0, then report() until stopPrt or endData; then rptFtr with
//             the page look-ahead off (brkAllow 0) and endRpt.
//   report(): the module's loop of doBrkHdr, doDetail, doBrkFtr (stdReport() is the common one).
//   lines:    the module puts texts with w4(row, col, text, 0) and ends each line with advLin:
//             advLin(1) for detail lines (tests for a full page), advLin(0) for header and
//             footer lines; it counts body lines in linCount (+1 before each advLin, pgeHdr sets
//             1). A page is full when the count passes bodyLines; then pgeFtr, advPge, pgeHdr
//             run, unless the data or (with peekBrk) the outermost group ends with this line.
// The stop flag bUserAbort1 (the print-abort box) is cleared at the start of every run and read
// between records, group headers and footers.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/print/page.h"
#include "platform/xbase/d4all.h"
#include "prn_codes.h"

// Set to 1 by the print-abort box when the user stops printing; every run clears it first.
extern int bUserAbort1;

class PrnEngine {
 public:
  PrnEngine();
  virtual ~PrnEngine();
  PrnEngine(const PrnEngine&) = delete;
  PrnEngine& operator=(const PrnEngine&) = delete;

  // ---- Set by the report module in its Create1.
  int brkLevels = -1;   // 0 … 5
  int peekBrk = 0;      // 1: at a full page, keep a group that ends with the next record
  double pagWidth = 8.5, pagLength = 11;  // inches
  double pageLens = 66;   // page length in lines at 6 lines per inch (the preview's page)
  double pageChars = 85;  // page width in characters at 10 per inch
  int orientation = 1;    // 1 portrait, 2 landscape
  int bodyLines = 44;     // counted lines after which a page breaks
  int lastCols = 95;      // last column of a report line
  Data4* rptData = nullptr;  // the driving table
  std::string brkKeys[5];    // key of each level's group as it began (the module saves them)
  std::string txtBuf;        // scratch text for composing lines

  // ---- Run state (the module reads, and sets where its hooks say).
  prn::Codes codes;  // W, Z, X, L and the face in force
  int pageNo = 1;    // number of the next page header; pgeHdr prints it and adds 1
  int fromPage = 1, toPage = 9999;
  int lineNo = 0;    // lines emitted on the current page
  int curRow = 0;    // lineNo before the last line was emitted
  int linCount = -1; // body lines counted by the module; -1: not kept (lineNo counts)
  long lineTotal = 0;
  int brkLev = 0;    // break levels entered
  int brkState = 0;  // the preview's pause mark of the cycle: never set (the preview's run pauses in its own thread)
  int stopPrt = 0;   // the run must stop
  int endData = 0;   // the data is exhausted
  int resumed = 0;   // the preview's resume mark: never set (kept for the modules' report loops)
  int brkAllow = 1;  // 0 while rptFtr runs: a full page always breaks
  int advDepth = 0;
  int toPrinter = 0; // 1 printer run, 0 preview run
  int picRec = -1;   // record for the page-picture hook; -1 none
  int ftrDone = 0;   // the module's: the page footer is printed (0 at the start of a run)
  int firstDtl = 1;  // the module's: no detail line printed yet (1 at the start of a run)
  bool outputOn = true;  // printer run: pages before fromPage are made with it off

  // The names the report modules of the statements and lists use for the same members.
  int& curLevel = brkLev;
  int& rptEnd = endData;
  Data4*& rptTable = rptData;

  // ---- Engine operations.
  // Puts text on the current line at column col (the row is the engine's line; codes apply).
  void w4(int row, int col, const char* text, int ctx);
  void advLin(int test);
  void advPge();
  void w4eject();
  int w4row() const { return curRow; }
  int w4col() const { return 0; }
  void chgBrk(int up) { brkLev += up == 1 ? 1 : -1; }
  void brkHdr() { brkHdr1(0); }
  int testEof();
  int tesBrkHdr();

  // Helpers for the common page header: pgeHdrStart() at its start (a printer run's page counter
  // and the output switch), pgeHdrEnd() at its end (pageNo + 1, ftrDone 0, linCount 1).
  void pgeHdrStart();
  void pgeHdrEnd();
  // The common break cycle of the reports, on the keys breakKey(1 … brkLevels) of the current
  // record: stdChkOver() is the common chkOver, stdReport() the common report.
  virtual std::string breakKey(int /*level*/) { return {}; }
  int stdChkOver();
  void stdReport();
  void saveBrkKeys();

  // ---- Hooks of the cycle.
  virtual void doSkip();
  virtual void doBrkHdr();
  virtual void doDetail();
  virtual void doBrkFtr();
  virtual void brkFtr() {}
  virtual void detail() {}
  virtual void endRpt() {}
  virtual void pgeFtr() {}
  virtual void report() {}
  virtual int chkOver() { return 0; }
  virtual void brkHdr1(int /*all*/) {}
  virtual int filterCk() { return 0; }
  virtual void rptFtr() { pgeFtr(); }
  virtual void pgeHdr() {}
  virtual void rptHdr() {}
  virtual void drawBMP(int /*ctx*/) {}
  // The printer run shows its page in the print-abort box and handles waiting keys (its stop
  // button) between pages; the window fills these.
  virtual void showPrintPage(int /*page*/) {}
  virtual void pumpInput() {}

  // ---- Runs.
  // Resets the run state (also the stop flag bUserAbort1).
  void resetRun();
  // The printer run: pages fromPage … toPage (toPage at least fromPage) to sink; the sink is
  // finished at the end. False when the sink failed (sinkError() says why) or the user stopped
  // the run (bUserAbort1; the sink is then left unfinished, which drops a print job).
  bool printRun(prt::PageSink& sink, int fromPage, int toPage, const prt::Paper& paper, int dpiX = 360,
                int dpiY = 360);
  const std::string& sinkError() const { return sinkError_; }

  // The preview run, a page at a time into spool: previewStart() makes page 1, previewMore()
  // one more page, previewPages(n) the pages up to n (or to the end). The run is the printer's
  // run, paused after each page until more is asked for.
  void previewStart(prt::Spool& spool, const prt::Paper& paper);
  void previewMore();
  void previewPages(int page);
  bool previewDone() const;  // the run has ended (the data, a stop or a failed write)
  // A spool write failed (a full disk): the run ended and the error was shown (errInfo −120).
  bool spoolFailed() const { return spoolFailed_; }
  void previewEnd();  // the preview closed: a run not ended winds down without output

  // The paper of the report: pagWidth × pagLength, orientation, queue resolution dpiY (0 none).
  prt::Paper reportPaper(int queueDpiY = 0) const;

 protected:
  // The page state of the run's print context.
  void startPage();
  void endPage();

 private:
  void rptSer();
  void putPage(prt::Page&& page);
  void runTurn();    // the window's thread lets the preview's run make its next page
  void yieldPage();  // the run's thread: a page is done, the window's thread goes on

  std::unique_ptr<prt::PageBuilder> builder_;
  prt::PageSink* sink_ = nullptr;
  prn::LineCodes line_;
  bool linesSinceEnd_ = false;  // lines were emitted since the last page end
  int pagesOut_ = 0;
  bool spoolFailed_ = false, spoolErrorShown_ = false;
  std::string sinkError_;
  std::thread worker_;
  mutable std::mutex turn_;
  std::condition_variable turnCv_;
  bool workerTurn_ = false, workerDone_ = true, cancel_ = false;
};
