// The statement window of the receipts (08, INC_MAST) and payments (10, PAY_MAST) modules: one
// body, run from a constant descriptor of its side (CashSide).
//
// A statement is the run of rows of the statement table that share partner + period + product
// line + number; every row repeats the statement's header and amounts and carries one payment
// line. Statements are made elsewhere (the settle command of a slip, the period closing): this
// window browses them, finds them, records their payment lines and carried amounts (modify mode),
// deletes them (their slips are freed: the movement lines' INC_NO becomes blank), lists and opens
// their source slips, recalculates them from those slips and scans them for anomalies. It never
// adds, copies or renumbers a statement.
//
// Locks (the order is always MIO_MAST, then the statement table): the modify save and the delete
// hold the statement table whole; the delete and the recalculation take MIO_MAST first. The save
// takes THS_SAL / THS_TAX from the stored row under its lock, so a recalculation or a slip
// posted meanwhile on another workstation is not overwritten by what the screen showed.
//
// Keys of the module's own commands (browse mode): F5 the source slips, F6 find by number,
// F7 recalculate, F8 the anomaly scan.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "Win_shet.h"

namespace term {
class Window;
}
using CWnd = term::Window;

namespace kvd1 {

// The slip modules the source-slip list opens, by kind ("2A" sales slip, "1B" sales return,
// "1A" purchase slip, "2B" purchase return); the main program registers them. Without one the
// list says that the module is not available.
using SlipEntry = void (*)(Code4* code, CWnd* parent, char* number);
void setSlipEntry(const char* ioWay, SlipEntry entry);

// The values of a statement's header, by what they mean.
enum CashVal : int {
  vCus, vName, vYm, vThr, vDay, vNo, vBtn, vFarNo, vFarSum, vEls, vThsSal, vLasYet, vLasOvr,
  vTotSal, vThsTax, vElsUsed, vLasTax, vTotTax, vMst, vHad, vYet, vOvr, vOff, vCount
};

struct CashField {
  int row, col;
  char type;
  int width;
  char attr;
  const char* kind;
  const char* mask;
  int val;     // CashVal
  bool upper;  // typed in capitals
};

struct CashText {
  int row, col;
  const char* text;  // UTF-8
};

// One side of the books. Texts are UTF-8 (converted when shown).
struct CashSide {
  unsigned nID;
  const char* title;
  const char* moduleId;
  const char* source;
  const char* isCus;         // IS_CUS of the movement lines, and the side of GetThs
  const char* table;         // INC_MAST / PAY_MAST
  const char* mainTag;       // partner + period + line + number + SEQ_NO
  const char* noTag;         // number + SEQ_NO
  const char* uniqTag;       // one entry per statement
  const char* partnerTable;  // CUS_MAST / SUP_MAST
  const char* partnerField;  // CUS_NO / SUP_NO
  const char* dayField;      // INC_DAY / PAY_DAY
  const char* noField;       // INC_NO / PAY_NO
  const char* goodsKind;     // "2A" / "1A"
  const char* goodsTable;    // OUT_MAST / INP_MAST
  const char* goodsLabel;    // "銷  " / "進  "
  const char* backsKind;     // "1B" / "2B"
  const char* backsTable;    // OBK_MAST / IBK_MAST
  const char* backsLabel;    // "  退"
  const char* withTax;       // INC_SUM / PAY_SUM of the slip headers
  int (*const* checks)(int, CodGeni*);  // the table definitions, in order, 7 of them
  const char* const* tables;            // the tables opened, table 1 first, 7 of them
  std::span<const CashField> fields;
  std::span<const CashText> texts;
  const char* const* kinds;  // the 6 entries of the kind list
  int barId;                 // the line scroll bar
  bool invoice;              // the invoice fields exist (the monthly tax is proposed from them)
  const char* noPartner;     // "查無此客戶代號!"
  const char* badKind;
  const char* hintYet;
  const char* hintOvr;
  const char* partnerHeads;
  const char* stmtHeads;
  const char* inqTitle;
  const char* inqPrompt;
  const char* scanPrompt;
  bool keepBlankStart;       // the scan's start point is not replaced by a blank number
  std::string* scanStart;    // the scan's start point, kept for the process
};

class CashSheet : public WinShet {
 public:
  enum : int { kSeq, kMy, kTck, kTckNo, kTckDay, kAct, kHun, kSum, kCols };
  static constexpr int kPage = 5;
  enum : int { ID_LIST08 = 40062, ID_INQ08 = 40063, ID_RELCAL08 = 40064, ID_CHKERR08 = 40067 };

  struct Head {
    char cus[5], name[31], ym[6], thr[2], day[9], no[9], farNo[11];
    double farSum, els, thsSal, lasYet, lasOvr, totSal, thsTax, elsUsed, lasTax, totTax, mst, had,
        yet, ovr, off;
    double prevYet, prevOvr;  // the previous statement's, for the hints
  };
  struct Line {
    char seq[3], my[2], tck[2], tckNo[11], tckDay[9], act[11], hun[17];
    double sum;
  };

  CashSheet(const CashSide& side, Code4* code, term::Window* parent);
  ~CashSheet() override;

  char entryNo[9];  // the number given to the entry (8 blanks: none)

  int Create1() override;
  void free();
  int chkFil();
  int useDat(int reopen) override;
  void stufPtr(int line) override;
  void getStr1() override;
  void getStr2() override;
  void getVar() override;
  void getHed() override;
  void getLin(int line) override;
  void getMem() override;
  void repVar(int line) override;
  int wrtPrc() override;
  void delPrc() override;
  void afterDel() override;
  void beforeDelLine(int line) override;
  void intVar() override;
  void scrGet(int i) override;
  int chkFid(int i) override;
  void plist(int i) override;
  int winDat(std::string& buf) override;
  int chkOvr(int mode) override;
  void modesPrc(int mode, int hide) override;
  void updMeuSta() override;
  void preFidStyle(int i, unsigned& style) override;
  void afterCreateFid(int i) override;
  void dspScr(term::Canvas& dc) override;

  // The module's own commands.
  void OnList08();
  void OnInq08();
  void OnRelcal08();
  void OnChkerr08();

  Head head{};
  const CashSide& side;

 protected:
  void choSet(int id) override;

 private:
  int at(int val) const { return index_[val]; }  // field of a value, -1 when the side has none
  Line* line(int l) { return lineAt<Line>(l); }
  std::string headKey();  // partner + period + line + number, padded
  int saveChecks();
  int inqMsg();
  void subInq();
  int calThs();
  int drill(const std::string& kind, const std::string& no);
  void redisplay(std::initializer_list<int> vals);

  int index_[vCount];
  std::vector<scrfid_st> tpl_;
  std::vector<std::string> removed_;  // SEQ_NO of the rows the next modify save deletes
  bool freed_ = false;
  std::string listTable_;             // the table of the pick list shown
};

// The entry body: the window on the caller's stack, shown at the number (or the last statement),
// run modally, every table closed afterwards.
void runCash(const CashSide& side, Code4* code, CWnd* parent, const char* number);

}  // namespace kvd1
