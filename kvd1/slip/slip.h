// Slip: the body of the slip modules (sales slips 04, sales returns 14; later the purchase
// slips and returns). A slip is one header record (OUT_MAST, OBK_MAST …) and one movement line
// per detail line in MIO_MAST, of the module's kind ("2A", "1B" …), numbered SEQ_NO 01, 02 … by
// position. A module is a constant SlipKind and a class that names it; everything else is here.
//
// Screen (87 x 23 cells, positions from 0): rows 0-4 the 24 header fields, row 5 the column
// heads, rows 6-19 seven detail lines of two rows each (12 fields a line).
//
// Files: slip.cpp the window, loading, browsing, field entry, pick lists and look-ups;
// slip_save.cpp the save, the delete, the change of number and their postings (SlipPost),
// settling into a receipt.
//
// The postings of a save or delete, all under the whole-table lock of MIO_MAST (the statement
// table and AUT_MAST are locked inside it, in that order, by the procedures that write them):
//   1. every stored line of the slip is compared with what replaces it: a product, date, order
//      line or statement that changed or went away is posted back (DelMio00 at the old product
//      and date, the old order line reopened and recomputed, the old statement recomputed);
//   2. the new lines are written, the header once;
//   3. UpdMio00 once per product touched, UpdCas00 once per order line touched (the line its
//      SEQ_NO1 names), GetThs once per statement touched.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Win_shet.h"

class CPrtObj;

// What differs between the slip modules.
struct SlipKind {
  unsigned window;          // window number (menu, title, help): 404, 421
  const char* io;           // IO_C of its movement lines: "2"
  const char* way;          // WAY_C: "A"
  const char* hedTable;     // header table "OUT_MAST"
  const char* noField;      // its number field "OUT_NO"
  const char* dayField;     // its date field "OUT_DAY"
  const char* counter;      // day-counter word of its numbers "OUT"
  const char* prtFlag;      // SYS_MAST flag: print a new slip after its save "OUT_PRT"
  const char* phrase;       // PHR_C of its remark phrases "5"
  const char* row0;         // the first caption row
  const char* heads;        // the line heading
  const char* listHeads;    // heads of the number pick list
  bool rememberPeriod;      // a saved slip's period is proposed to the next (process-wide)
  bool setsLastSale;        // the save sets the product's OUT_DAY
  bool changeNumber;        // command 306 is offered
  bool blankPhraseRefused;  // FUN2 on a blank remark says "資料空白!"
  double settleSign;        // the settlement row's amounts: 1, or -1 for a return
  bool letterhead;          // prints on plain paper under the letterhead unless IS_SUIT is "Y"
  const char* source;       // source position of its record access
  std::string kind() const { return std::string(io) + way; }
};

class Slip : public WinShet {
 public:
  // Header fields and line columns (field index; a line column j of line L is at
  // hedCount() + L * kCols + j).
  enum : int {
    kNo, kNoBtn, kDay, kFar, kTax, kCus, kCusBtn, kAlias, kAddr, kWei, kWeiBtn, kWeiNa, kGodAddr,
    kPno, kAccYm, kThr, kTot, kInc, kIncNo, kIncBtn, kEmp, kEmpBtn, kEmpNa, kNot, kHead
  };
  enum : int { cSeq, cOrd, cSeq1, cSeq1Btn, cMat, cMatBtn, cName, cDes, cUnit, cAmou, cPrice, cSum, kCols };
  static constexpr int kPage = 7;
  // The window's own commands.
  enum : int {
    ID_PRT3 = 340, ID_CHOPRT = 40052, ID_FUN1 = 40059, ID_SETTLE = 40060, ID_SETTLE_GO = 40061,
    ID_FUN2 = 40065,
  };

  struct Hed {
    char no[9], day[9], far[11];
    double tax;
    char cus[5], alias[9], addr[45], wei[4], weiNa[9], godAddr[45], pno[13], accYm[6], thr[2];
    double tot, inc;
    char incNo[9], emp[6], empNa[9], notC[31];
    char incLoaded[9];  // the statement number as loaded
    char keptDay[9];    // the date of the slip last saved or loaded in this window
  };
  struct Line {
    char seq[3], ord[9], seq1[3], mat[19], name[17], des[17], unit[2];
    double amou, price, sum;
    char mat1[19];  // the product the typed code stands for (COM_MAST)
  };

  Slip(const SlipKind& kind, Code4* cb, term::Window* parent, const char* entryNo);
  ~Slip() override;

  // ---- life ----
  int Create1() override;
  virtual int chkFil();
  int useDat(int reopen) override;
  void free();
  void stufPtr(int line) override;

  // ---- screen and loading ----
  void dspScr(term::Canvas& dc) override;
  void afterCreateFid(int i) override;
  void preFidStyle(int i, unsigned& style) override;
  void befDspFid(int onlyLocked) override;
  void getStr1() override;
  void getStr2() override;
  int edgeTest() override;
  void edgeTop() override;
  void edgeBottom() override;
  void getVar() override;
  void getHed() override;
  void getLin(int line) override;
  void getMem() override;
  void modesPrc(int mode, int hide) override;
  void updMeuSta() override;

  // ---- field entry ----
  void scrGet(int i) override;
  int chkFid(int i) override;
  void plist(int i) override;
  int winDat(std::string& buf) override;
  int chkOvr(int mode) override;
  void OnFun1();
  void OnFun2();
  void beforeDelLine(int line) override;

  // ---- save, delete, settle (slip_save.cpp) ----
  int wrtPrc() override;
  void delPrc() override;
  void OnInc();
  void OnIncswi();
  void OnPrt3();           // command 340: print the shown slip (slip_print.cpp)
  void OnChoprt();         // command 40052: choose the printer
  void printAfterSave();   // a new slip, when the parameters ask for it

  // ---- access for the modules and tests ----
  Hed hed{};
  Line* line(int l) { return lineAt<Line>(l); }
  int lineCol(int i) const { return isLine(i) ? getOff(i) - hedCount() : -1; }
  int fieldOf(int l, int col) const { return hedCount() + l * kCols + col; }
  const SlipKind& kind;

 protected:
  void onCommand(int id) override;
  void choSet(int id) override;

 private:
  Data4* tab(const char* name) { return code4data(cb, name); }
  void toMio();  // MIO_MAST current with its first tag
  void showStock(int i);
  void proposePrice(int i);
  void unitItems(int l);
  void loadAt(const std::string& key);  // the slip of a key shown, browse mode
  bool lineInUse(int l);
  int checkAll();  // the save's check of every field; the refused field, -1 none
  int runList(const char* table, const char* tag, const std::string& start, const char* heads, int mode,
              const std::string& prefix);
  void takeText(int i, Data4* d, const char* field);
  bool nameLookUp(const char* title, const char* prompt, int width, const char* table, const char* tag);
  void fillCustomer(bool withEmp);
  void fillProduct(int l, bool units);

  // Printing (slip_print.cpp): one page from line `from`, preprinted form or plain paper;
  // the next line to print.
  int prtPge(CPrtObj& p, int from);
  int prtPge1(CPrtObj& p, int from);
  bool lastPrinted(int from) const;
  std::shared_ptr<void> printer_;  // the window's slip printer (a CPrtObj), made at first use
  int pageNo_ = 0;

  friend class SlipPost;
  char entryNo_[9];
  char outOrd_ = 'N';
  char isSuit_ = 'N';
  std::string rowExpr_;
  std::string listPrefix_;
  long keptFirst_ = 0;
};

// The process-wide period of the last sales slip saved (proposed to the next slip).
extern std::string slipLastPeriod;

// Makes a window's slip printer at its first print (empty: the platform's); tests put in one
// that keeps the pages.
extern std::function<std::shared_ptr<CPrtObj>()> slipPrinterMaker;
