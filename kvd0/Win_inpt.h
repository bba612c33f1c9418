// WinInpt: the one-record form of the master-file modules (customers, suppliers, products,
// employees, delivery sites, system parameters): one record of table 1 on the screen, browsed
// with record commands and entered or changed in a mode.
//
// Modes (status pane 1): 0 browse "....", 1 add "新增", 2 inquire "查詢", 3 modify "修改",
// 4 copy "拷備", 5 change code "改號". Commands and keys (the key bar shows those of the mode):
//   Esc 300 leave the mode (asks "是否確定脫離?" except in inquire) / close the window in browse;
//   browse only: A add 301, I inquire 302, M modify 303, D delete 304 (asks), Y copy 305,
//   G change code 306, H first 307, T last 308, U previous 309, N next 310 (B / C page keys 311,
//   312 hidden on the master forms); in a mode: Ctrl+W save 313-316 (in inquire: Enter),
//   Ctrl+F1 or F2 pick list of the field 317; always: Ctrl+E close 96, F1 field help.
//
// A module derives from WinInpt and fills the hooks:
//   Create1: WinInpt::Create1(), then its settings (keyEnd, thouFlag, fidPad 6), its field
//     array (setFields) and values, intFid() with Wg4 for each field, then startUp(), which runs
//     intVar, chkFil, useDat, shows the last record and enters browse mode;
//   useDat / chkFil: open / check its tables (table 1 first); getVar: the current record into
//     the values and curRec (0 when none); repVar: the values into the current record, written
//     at once (called under the whole-table lock of table 1); getStr1: keyStr1 = the key text of
//     the record on the screen (modify finds it again by that key in table 1's current tag);
//     chkFid(i): 1 refuses field i (the focus stays; at save time the save stops there);
//     scrGet(i) on entering a field; plist(i) opens the pick list of field i (WinList over
//     winDatBack with winDat formatting a row); edgeTest/edgeTop/edgeBottom for a range.
//   modesPrc: by default the master-file table (browse: 300-310 and the module's own buttons
//     given to addTool; add and copy: 314; inquire: 315; modify and change code: 316; the fields
//     take input in every mode but browse, the key fields 0..keyEnd not in modify).
//
// A save (wrtPrc) checks every field, appends (add, copy) or finds the record (modify: by
// keyStr1, exactly; change code: curRec), locks the whole of table 1 and calls repVar. When the
// append or a lock cannot be had, or the record to modify is gone, "網路錯誤,作業中止!" and
// nothing is written (an appended blank record is deleted again).
#pragma once

#include "Win_fram.h"

class WinInpt : public WinFram {
 public:
  WinInpt(unsigned nID, term::Window* parent, int cols, int rows, int fontPt = 9, int pitchNum = 5,
          int pitchDen = 4, unsigned toolbarId = 0);  // toolbarId 0: nID
  ~WinInpt() override;

  // The frame, the record commands with their keys and the menus of a one-record form.
  int Create1() override;
  // The rest of a master-file start: intVar, chkFil (below 0: stop box "網路錯誤,作業中止!",
  // the program ends), useDat (below 0: "開檔錯誤,作業中止!", the program ends), table 1 with
  // its saved tag, the last record shown, 311 and 312 hidden, browse mode. 0.
  int startUp();
  // A module's own toolbar command, shown in browse mode by the default modesPrc.
  void addTool(int id, term::Key key, std::string label, term::Key alt = {});

  // ---- hooks -----------------------------------------------------------------------------------
  virtual void afterIntVar() {}
  virtual void afterLock() {}
  virtual void afterUnLock(int mode) { (void)mode; }
  virtual void inClose();  // cur_id becomes two blanks
  virtual void preEsc() {}
  void chgPrc() override;
  void cpyPrc() override;
  virtual void beforeDel();  // marks the current record of table 1 deleted
  virtual void afterDel() {}
  virtual void repVar() {}
  virtual void getStr2() {}
  virtual void getStr1() {}
  void inqPrc() override;
  void addPrc() override;
  void delPrc() override;
  void modPrc() override;
  void hedPrc() override;
  void talPrc() override;
  void upkPrc() override;
  void dnkPrc() override;
  void pupPrc() override;
  void pdnPrc() override;
  virtual int edgeTest() { return 0; }
  virtual void edgeBottom();
  virtual void edgeTop();
  void modesPrc(int mode, int hide) override;
  void escPrc() override;
  virtual void restore();
  virtual void getVar() {}
  virtual void intVar();
  virtual void loadCur();
  virtual int useDat() { return 0; }
  virtual int chkFil() { return 0; }
  virtual void intFid() {}
  // 1 when a save was completed, else 0.
  int wrtPrc() override;
  void OnClose() override;

 protected:
  // True when table 1 has no current record (empty, at an end, or on a deleted record).
  bool noRecord() const;
  void say(const char* utf8);  // msg level 0 with one line
  std::vector<int> ownTools_;
};
// interface settled
