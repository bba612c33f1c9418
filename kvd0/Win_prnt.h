// WinPrnt: the frame window of every report module. It shows a screen of criteria fields and
// carries the report engine (prn_engine.h): the page preview (command 321, Ctrl+S) and the printer
// run (command 322, Ctrl+P).
//
// A report module derives, and in its own Create1 calls WinPrnt::Create1 first, then sets the
// engine members (brkLevels, peekBrk, pagWidth × pagLength, pageLens, pageChars, bodyLines,
// lastCols, orientation, thouSep), hands its fields to the frame (setFields, Wg4 of each), calls
// intVar, opens its tables, sets rptData, and enters the state "設定範圍" (updModStr(0)). Its hooks write the
// report: rptHdr, pgeHdr (pgeHdrStart() first, pgeHdrEnd() last), report (stdReport() with
// breakKey), brkHdr1, detail, brkFtr, chkOver (stdChkOver()), pgeFtr, endRpt, genDoc.
//
// States (curMode, also prtReady): 0 "設定範圍", the criteria are typed, 321 and 322 hidden;
// 1 "準備列印", 321 and 322 shown. Differences from the one-record form: typed characters always go
// to the field with the focus; a focus move reads and checks the field left in either state; Esc
// closes the window at once without a question; Enter or Down with no other field to go to runs
// chkFid on the field. Like every module window the report window takes no input while a window
// above it (preview, printing box, pick list) is open, and its parent takes none while it is.
#pragma once

#include <memory>
#include <string>

#include "Win_fram.h"
#include "platform/print/page.h"
#include "prn_engine.h"
#include "prn_print.h"

class CAbPrnt;
class PrnPreview;

enum : int { ID_FUN1 = 40059 };

class WinPrnt : public WinFram, public PrnEngine {
 public:
  // Report modules pass (their number, parent, 80, 20, 9, 5, 4, 0, their number).
  WinPrnt(unsigned nID, term::Window* parent, int cols, int rows, int fontPt, int pitchNum, int pitchDen,
          int disableParent, unsigned toolbarId);
  ~WinPrnt() override;

  using WinFram::w4;
  using PrnEngine::w4;

  // ---- members the modules set or read
  // The printer chosen last (empty before the first): its queue, what it is sent ("pdf",
  // "escp") and its device name, the queue's printer family ("EPSON", "NEC" …).
  std::string prtPort, prtDriver, prtDevice;
  int prtDpiX = 0;
  int thouSep = 1;
  int disableParent = 0;  // kept: the window below takes no input while this one runs
  CAbPrnt* abBox = nullptr;  // the printing box of a running printer run
  int& prtReady = curMode;

  // ---- window
  int Create1() override;
  void OnClose() override;  // asks nothing
  void escPrc() override;
  std::string modeWord(int mode) const override;  // "設定範圍", "準備列印"
  // The report's state: 0 "設定範圍" hides 321 and 322 (Ctrl+S, Ctrl+P do nothing) and shows the
  // look-up 40059 where the window has it; 1 "準備列印" the other way round.
  void updModStr(int mode);
  void intVar();  // blanks the values; the start button "確定" takes the focus in turn
  void setScr_t(int i) override;
  void fidChang() override;
  bool OnKeyDown(const term::Key& k) override;
  void plist1() override;
  std::optional<term::Attr> OnCtlColor(int i) override;
  bool preKey(const term::Key& k) override;
  int getLastCols() const { return lastCols; }
  double getPageLens() const { return pageLens; }
  double getPageChars() const { return pageChars; }
  int getOrientation() const { return orientation; }

  // ---- hooks with defaults
  virtual int genDoc() { return 1; }
  virtual void endPrtPrc();  // "列印完畢!"
  void drawBMP(int ctx) override;

  // ---- commands
  void scrPrc();  // 321: the preview
  void prtPrc();  // 322: the printer
  // One run: 0 the preview, 1 the printer run on the job opened by prtPrc.
  void prtWrk(int mode);
  // Page n of the running preview (made when needed); -1 with n set to the last page when n lay
  // beyond the end, or with n 0 when there is no page.
  int DoDraw(int& n, prt::Page& out);
  // Prints page n of the running preview (command 339 of the preview).
  void prtPage(int n);
  PrnPreview* preview() const { return preview_; }

  // The print dialog of a printer run and the job it opens; null when cancelled. The default
  // shows the platform's print dialog (queues and "PDF file", page range, copies) preset to
  // pages from … to, and opens the CUPS job or the PDF file. Tests replace it.
  virtual std::unique_ptr<prt::PageSink> openPrintJob(PrintChoice& choice);

 protected:
  void choSet(int id) override;
  void showPrintPage(int page) override;
  void pumpInput() override;

 private:
  void keepPrinter(const PrintChoice& c);
  prt::Spool* spool_ = nullptr;
  PrnPreview* preview_ = nullptr;
  std::unique_ptr<prt::PageSink> job_;
  PrintChoice choice_;
};
