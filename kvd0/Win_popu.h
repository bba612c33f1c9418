// WinPopu: a small input window of the frame family, always in a mode: its fields take input from
// the moment it opens, it has no record commands and no browsing, and Esc (or Ctrl+E) closes it
// at once with the result -1, without a question. A module that builds one gives it its fields
// like any frame (setFields, Wg4) and ends it with another result from its own button or command
// (modalRet, then OnClose).
//
// Differences from the one-record form: Up, Enter, Down and Tab always move the focus (no
// wantEnter); Enter or Down that wraps to an earlier field checks the current field first (the
// answer does not stop the move); moving onto a "CANCEL" field runs no check and no hook, and a
// forward move onto the button ("CBUTTON", "OK", "CANCEL") right after the field left checks
// nothing; setScr_t only focuses an unlocked field; the pick-list data has no marks (ops 0-2);
// negative numbers get no colour of their own.
#pragma once

#include "Win_fram.h"

class WinPopu : public WinFram {
 public:
  WinPopu(unsigned nID, term::Window* parent, int cols, int rows, int fontPt = 9, int pitchNum = 5,
          int pitchDen = 4, unsigned toolbarId = 0);
  ~WinPopu() override;

  int Create1() override;
  void escPrc() override;  // modalRet = -1, close
  void OnClose() override;
  void OnFileExit() override { escPrc(); }
  void plist1() override;  // plist of any current field
  void dspFid(int onlyLocked) override;
  void dspFid() { dspFid(0); }
  virtual void intVar();
  void setScr_t(int i) override;
  void fidChang() override;
  bool OnKeyDown(const term::Key& k) override;
  int wantEnter(const term::Key&) override { return 0; }
  std::optional<term::Attr> OnCtlColor(int i) override;
  int winDatBack1(int op, long* recnos, int n, std::string& buf) override;
  virtual int useDat() { return 0; }

 protected:
  void choSet(int id) override;
};
// interface settled
