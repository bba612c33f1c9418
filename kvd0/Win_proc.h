// WinProc: the frame window of the processing modules (period closing, data-file maintenance).
//
// A processing window shows a few parameter fields (a period, a range, check boxes and radio
// buttons) and runs one job on Ctrl+R (ID_RUN). It shows no records and has no record commands:
// it is always in its input mode (curMode 1), so typed characters always go to the field with the
// focus, and Esc closes it at once, without a question, with the result -1.
//
// A module derives, and in its own Create1 calls WinProc::Create1 first, then hands its fields
// to the frame (setFields, Wg4 of each), intVar, opens its tables and enters the first field
// (setScr_t). The job is its OnRun, which typically shows a CProgressDlg (Prog_dlg.h) and asks
// CheckCancelButton between records. The commands and their keys (in the key bar):
//   Ctrl+R  ID_RUN    run the job (OnRun)
//   Esc     ID_ESC    close the window (escPrc, result -1)
//   Ctrl+F1 ID_PLIST  the pick list of the current field (plist); F2 where Ctrl+F1 does not arrive
//   Ctrl+E  ID_EXIT   File > Exit (as Esc)
// Focus: Enter, Down and Tab go to the next field, Up and Shift+Tab back, wrapping. When the
// focus leaves a field the field is read back and checked (chkFid; 1 keeps the focus there) —
// except onto a button field right after it; Enter or Down on the last field checks it before the
// focus wraps to the first.
#pragma once

#include <string>

#include "Win_fram.h"

class WinProc : public WinFram {
 public:
  // The modules pass (window number, parent, 80, 20, 9, 5, 4, window number).
  WinProc(unsigned nID, term::Window* parent, int cols, int rows, int fontPt, int pitchNum, int pitchDen,
          unsigned toolbarId);
  ~WinProc() override;

  int Create1() override;
  // The job of the window (command 341); empty here.
  virtual void OnRun() {}
  // A button, check box or radio button of field index id - 400 was pressed; empty here.
  virtual void OnButtonClick(int id) { (void)id; }

  // Every value blank (texts and dates to blanks of their width, drop lists one blank, buttons
  // left alone, numbers 0).
  virtual void intVar();
  virtual int useDat() { return 0; }
  // Creates field i's control (Win_fram.h), with the processing window's forms: a number
  // "CBEDIT" is as wide as its field and starts empty; a "CEDIT" takes at most its width.
  void Wg4(int i) override;

  void OnClose() override;     // no question: the loop ends with modalRet
  void OnFileExit() override;  // modalRet -1, then OnClose
  void escPrc() override;      // modalRet -1, then OnClose
  void fidChang() override;
  void setScr_t(int i) override;  // scrGet, then the focus unless the field is locked
  bool OnKeyDown(const term::Key& k) override;
  void plist1() override;  // plist of the current field, whatever follows it
  // Locked fields cyan, every other field white; negative numbers get no colour of their own.
  std::optional<term::Attr> OnCtlColor(int i) override;
  // Pick-list data: fill, scroll and format only (a processing window offers no marks).
  int winDatBack1(int op, long* recnos, int n, std::string& buf) override;

 protected:
  void choSet(int id) override;
};

// interface settled
