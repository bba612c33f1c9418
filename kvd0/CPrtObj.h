// CPrtObj: the slip printer. Its owner window places texts at rows and columns, ends lines and
// pages itself, and the object draws them at once with the print-line codes (prn_codes.h) into
// the page model, which goes to the job's printer page by page; there is no break cycle and no
// preview. The print-abort box is up while a job runs.
//
//   create(owner)                 once, with the window that prints (its title names the job)
//   setPrtDriver(port, drv, dev)  keeps a printer: port the queue, device its device name
//   begPrt(8.5, 5.5)              opens a job (the print dialog unless a printer is kept); -1
//                                 when cancelled (then no endPrt)
//   StartPage(); w4(row, col, text, 0) …; advLin() …; EndPage();   per page
//   endPrt()                      ends the job
//
// The device name (prtDevice) is the printer family set for the queue ("EPSON", "NEC" …): the
// slip layouts choose their line pitch by its first letters (deviceIs).
#pragma once

#include <memory>
#include <string>

#include "platform/print/page.h"
#include "platform/term/window.h"
#include "prn_codes.h"
#include "prn_print.h"

class CAbPrnt;

class CPrtObj {
 public:
  CPrtObj();
  virtual ~CPrtObj();
  CPrtObj(const CPrtObj&) = delete;
  CPrtObj& operator=(const CPrtObj&) = delete;

  int create(term::Window* owner);
  void setPrtDriver(const std::string& port, const std::string& driver, const std::string& device);
  void setOrientation(int o) { orientation = o; }
  // Whether the kept device name begins with a printer family ("EPSON", "NEC").
  bool deviceIs(const char* family) const;

  int begPrt(double width, double length);
  void StartPage();
  void EndPage();
  void w4(int row, int col, const char* text, int ctx);
  int advLin();
  int w4row() const { return curRow; }
  int w4col() const { return 0; }
  void w4eject();
  void advPge();
  void endPrt();
  int getX(int col, int x, int ctx) const;
  int getY(int row, int l, int ctx) const;

  // The print dialog and job of begPrt (a kept printer shows no dialog); tests replace it.
  virtual std::unique_ptr<prt::PageSink> openPrintJob(PrintChoice& choice, bool dialog);

  int topMargin = 0;  // 1/180 inch
  std::string prtPort, prtDriver, prtDevice;
  term::Window* owner = nullptr;
  prn::Codes codes;
  int curRow = 0, lineNo = 0;
  std::string lineBuf;  // texts put while no job is open
  int pageClosed = 1, pageOpen = 0;
  double pagWidth = 8.5, pagLength = 11;
  int orientation = 1;
  int docStarted = 0;
  long lineTotal = 0;
  CAbPrnt* abBox = nullptr;
  bool stopped() const;  // the user stopped the job (the box's button or closing it)

 private:
  std::unique_ptr<prt::PageSink> job_;
  std::unique_ptr<prt::PageBuilder> builder_;
  std::unique_ptr<CAbPrnt> box_;
  prn::LineCodes line_;
  int pagesOut_ = 0;
};
