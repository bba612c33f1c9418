// WinShet: the header-and-lines sheet, the frame of every document module (slips, returns,
// orders, receipts, payments, stock documents, bundles, assembly receipts, phrase presets).
//
// A document is the run of records of the module's first table that share one key (getStr2 of
// the current record equals getStr1 of the screen). The sheet browses documents, not records,
// and adds, inquires, modifies and deletes whole documents (Win_shet_cmd.cpp).
//
// Fields. fidList holds every field record: the H = hedFids1 + hedFids2 header fields, then
// linFids records per allocated line (line L, column j at H + L * linFids + j). Only the first
// fidCount = H + pageLins * linFids records, the slots, own a control: the line rows of one page.
// When the lines scroll, the same controls show other lines (topLin: the line, from 1, in the
// first row). Line L is on the screen when topLin - 1 <= L <= topLin + pageLins - 2, in row
// r = L - (topLin - 1), in the controls of slots H + r * linFids + j. The field records come
// from fidPool and the line records (the module's own layout, after a list link) from linPool.
//
// Lines grow one at a time (intItm) as the cursor enters lines past the storage (Tab at the
// bottom of the page, PgDn, dspFid) or as getVar loads a longer document; intVar shrinks them
// back to one page. lastLin is the last line in use: the last loaded line, or the farthest line
// the cursor reached since.
//
// What a module does in its Create1, after WinShet::Create1:
//   keyEnd, hedFids2 (the header count), linFids, pageLins, linRows, fidPad, thouFlag, hedTab;
//   intPools(sizeof(its line record));            pools and the header records
//   *fidRec(i) = fid(...) for each header field;  (value pointers into its header buffer)
//   linTpl = its linFids column templates (row of the line's first row, value unused);
//   intLines();        the first page of lines (intItm per line, stufPtr binds the values)
//                      and every slot's control (Wg4)
//   createLinBar();    the scroll bar beside the lines
//   intVar(); its tables (useDat); the document to show (edgeBottom or a seek); loadCur();
//   startBrowse();
// and overrides stufPtr(line) to point each column of a line at its line record
// (lineAt<Line>(line)), getStr1 / getStr2, getVar (loadDoc does the walk, getHed and getLin
// read the header and one line), wrtPrc (its save: lock table 1 whole, write the lines, keep
// nothing half-written when the lock or an append fails), and the hooks it needs (chkFid,
// scrGet, edgeTop / edgeBottom / edgeTest, modesPrc, afterDel, beforeDelLine …).
//
// Keys: Tab, Enter and Down go to the next field, Shift+Tab and Up to the one before, in the
// order of the controls; at the edges of the page the lines scroll, and past the last line a new
// line is added. PgUp / PgDn page the lines in a mode; in browse mode B / C page them, and on
// the first / last page go to the document before / after. Ctrl+U deletes the current line.
// The field left is read back and checked (chkFid) before the field entered gets its hooks.
#pragma once

#include <string>

#include "P0l0seq.h"
#include "Win_fram.h"
#include "platform/term/scroll_bar.h"

class WinShet : public WinFram {
 public:
  WinShet(unsigned nID, term::Window* parent, int cols, int rows, int fontPt, int pitchNum, int pitchDen,
          unsigned toolbarId);
  ~WinShet() override;

  // ---- life ----------------------------------------------------------------------------------
  // The frame's creation, the three status panes (messages, line counter 6, mode word 4), the
  // record commands with their keys, and the sheet's start values. 0.
  int Create1() override;
  // The module's first steps (see above). intPools: -920 internal error when memory is short.
  void intPools(unsigned lineSize);
  int intLines();  // 0, or -1 when a line of the first page could not be had
  void createLinBar(int id = 508);
  // Gives every field record (destroying the controls) and line record back and releases both
  // pools; the destructor runs it, a module's free may run it first.
  void freeLines();

  // ---- fields and lines ----------------------------------------------------------------------
  int hedCount() const { return hedFids1 + hedFids2; }
  int fidTotal() const { return l4numNodes(&fidList); }  // records of fidList
  int linTotal() const { return l4numNodes(&linList); }  // line records
  scrfid_st* fidRec(int i);  // field record i of fidList, null outside the list
  scrfid_st* fidAt(int i) override { return i >= 0 && i < fidCount ? fidRec(i) : nullptr; }
  void* lineRec(int line);   // the module's line record of a line (after its list link)
  template <class T>
  T* lineAt(int line) {
    return static_cast<T*>(lineRec(line));
  }

  // Addressing (field indexes of fidList).
  int getVstep(int i) const;  // the line of field i; 0 for a header field
  int getStep(int i) const;   // its row on the page: getVstep(i) - (topLin - 1)
  int getOff(int i) const;    // the same column in line 0 (a header field: itself)
  int getWndScrt(int i) const;  // the slot showing field i, -1 when its line is off the screen
  int isLine(int i) const { return i >= hedCount(); }
  int wndToScrt(const term::Control* control) override;  // the slot owning control, -1
  int getScr_t(const term::Control* control) override;    // the field shown there, -1

  // Line storage.
  void struCpy(scrfid_st* dst, const scrfid_st* src, int line);
  void intPtr(int i);      // clears the value of field i
  void intStep(int line);  // clears a line
  int addOne();            // one more line (intItm); 0 with "記憶體不足," / "不得增加新列!"
  // Removes line from the lines (Ctrl+U): its records go to the end and are cleared, the lines
  // after it move up one place. The controls stay where they are.
  void delLine(int line);

  // ---- shown and read values (on the slot of a field) ----------------------------------------
  void Wg4(int i) override;
  void setFidText(int i, int flag) override;
  void getFidText(int i) override;
  void chkChang(int i) override;
  void chgAttrib(int i, char attr) override;
  void afterScrGet(int i) override;
  void setFidFocus(term::Control* control) override;
  void SetItemFocus() override;  // the slot of curFid takes the focus (nothing when off the screen)
  void dspFid(int onlyLocked) override;
  std::optional<term::Attr> OnCtlColor(int i) override;

  // ---- scrolling and focus (Win_shet_scroll.cpp) ---------------------------------------------
  virtual int tesRead(int row);
  void changBas(int i);
  void upkScr();
  void dnkScr();
  void pupScr();
  void pdnScr();
  void setScrollLook();
  void OnVScroll(int code);  // -1 line up, 1 line down, -page page up, page page down
  term::Control* GetNextDlgTabItem1(const term::Control* control, int previous) override;
  void fidChang() override;
  void setScr_t(int i) override;
  bool OnKeyDown(const term::Key& k) override;
  bool preKey(const term::Key& k) override;
  void onFocusChange(term::Control* from, term::Control* to) override;  // the bar takes none

  // ---- status line -----------------------------------------------------------------------
  std::string modeWord(int mode) const override;  // browse "備妥"
  void updItmStr();  // pane 1: lastLin + 1 in 3 places, a blank and "項"

  // ---- record commands (Win_shet_cmd.cpp) ----------------------------------------------------
  virtual void loadCur();
  virtual void hedPrc();
  virtual void talPrc();
  virtual void upkPrc();
  virtual void dnkPrc();
  virtual void pupPrc();
  virtual void pdnPrc();
  virtual void addPrc() { addPrc(0); }
  void addPrc(int keep);
  virtual void inqPrc();
  virtual void modPrc();
  virtual void cpyPrc();
  virtual void chgPrc();
  virtual void delPrc() { delPrcA(0); }
  void delPrcA(int noAsk);
  void escPrc() override;
  virtual void restore();
  virtual void ctuPrc();  // command 320 (Ctrl+U), add, modify, copy: delete the current line
  void plist1() override;  // command 317: plist of the current field, whatever it is
  // By default: browse mode shows the record commands 301-312 and takes input in no field;
  // every other mode hides them and opens the fields that are not locked, modify mode not the
  // key fields 0 .. keyEnd.
  void modesPrc(int mode, int hide) override;
  // The end of a module's Create1: every mode's commands hidden but browse's, browse mode.
  void startBrowse();

  // ---- hooks ---------------------------------------------------------------------------------
  virtual void inClose();
  virtual void endRpt() {}
  virtual void pgeFtr() {}
  // One more line: by default linFids records from fidPool and one line record from linPool,
  // the templates linTpl copied in (struCpy), stufPtr, intStep. Its index, or -1.
  virtual int intItm();
  virtual void stufPtr(int line) { (void)line; }
  virtual void getMem() {}
  virtual void befDspFid(int onlyLocked) { (void)onlyLocked; }
  virtual void beforeDel();  // marks the current record of the current table deleted
  virtual void afterDel() {}
  // Before Ctrl+U removes line (the slip modules note the line number in their work table).
  virtual void beforeDelLine(int line) { (void)line; }
  virtual void repVar(int line) { (void)line; }
  virtual void getStr2() {}
  virtual void getStr1() {}
  virtual int edgeTest() { return 0; }
  virtual void edgeTop();
  virtual void edgeBottom();
  // Clears the document: values of the screen fields, lines beyond the first page released,
  // topLin 1 and curFid, curLinRow, lastLin, lastFid, lastRec 0.
  virtual void intVar();
  virtual void getVar() {}
  virtual int useDat(int reopen) { (void)reopen; return 0; }
  virtual int wrtPrc() { return 1; }
  // Loads the document that starts at the current record: lines from the records while getStr2
  // equals the first record's key (getLin for each, after the storage for it), curRec, lastRec,
  // lastLin, lastFid, getMem; table 1 is left on the first line. The module's getVar calls it
  // and reads its header from the first record (getHed). Nothing (curRec 0) on a record outside
  // the range. Returns the lines loaded.
  int loadDoc();
  virtual void getHed() {}
  virtual void getLin(int line) { (void)line; }

  // ---- state (names as the modules know them) -------------------------------------------------
  int linRows = 1;
  int scrolled = 0;
  int inChang = 0;
  int scrMin = 1, scrMax = 1, scrPos = 1;  // the line bar's range and position
  int topLin = 1;
  term::ScrollBar linBar{0, 0, 1};
  int hedTab = 0;
  int curLinRow = 0;
  int lastFid = 0;
  int lastLin = 0;
  long lastRec = 0;
  int allocLin = -1;
  int hedFids1 = 0, hedFids2 = 0;
  int linFids = 0;
  int pageLins = 0;
  LIST0 linList, fidList;
  scrfid_st* fidPtr = nullptr;
  MEM4* linPool = nullptr;
  MEM4* fidPool = nullptr;
  unsigned linSize = 0;                // bytes of the module's line record
  const scrfid_st* linTpl = nullptr;   // linFids column templates

 private:
  friend struct SlotView;
  void scrollTo(int newTop);  // the field read back, topLin moved, the page shown again
  bool lineFieldCur() const { return curFid >= hedCount() && linFids > 0; }
  void putFocus(int i);  // the slot of field i enabled and focused
  bool linBarAdded_ = false;
};
