// Slip: the body of the slip modules (sales slips 04, sales returns 14, purchase slips 09,
// purchase returns 15). A slip is one header record (OUT_MAST, OBK_MAST …) and one movement line
// per detail line in MIO_MAST, of the module's kind ("2A", "1B" …), numbered SEQ_NO 01, 02 … by
// position. A module is a constant SlipKind and a class that names it; everything else is here.
//
// Screen (87 x 23 cells, positions from 0): rows 0-4 the 24 header fields, row 5 the column
// heads, rows 6-19 seven detail lines of two rows each (12 fields a line).
//
// Files: slip.cpp the window, loading, browsing, field entry, pick lists and look-ups;
// slip_save.cpp the save, the delete, the change of number and their postings (SlipPost),
// settling into a receipt or payment; slip_side.cpp the customer and supplier sides.
//
// The postings of a save or delete, all under the whole-table lock of MIO_MAST (the statement
// table and AUT_MAST are locked inside it, in that order, by the procedures that write them):
//   1. every stored line of the slip is compared with what replaces it: a product, date, order
//      line or statement that changed or went away is posted back (DelMio00 at the old product
//      and date, the old order line reopened and recomputed, the old statement recomputed);
//   2. the new lines are written, the header once;
//   3. UpdMio00 once per product touched, UpdCas00 / UpdOrd00 once per order line touched
//      (the line its SEQ_NO1 names), GetThs once per statement touched.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Win_shet.h"

class CPrtObj;

// The partner side of a slip module: customers with their orders (CAS_MAST) and receivable
// statements (INC_MAST), or suppliers with their orders (ORD_MAST) and payable statements
// (PAY_MAST). Table and field names are built from the side's words: partner "CUS" gives
// CUS_MAST, its tag CUS_MAST, its code CUS_NO, its name tag CUS_NAME; order "CAS" gives CAS_MAST
// (order + line), CAS_MATS, CAS_CUSW, CAS_NO, CAS_DAY; statement "INC" gives INC_MAST, INC_ICNO,
// INC_UNIQ, INC_NO, INC_DAY, the day counter "INC" and the slip header's INC_SUM.
struct SlipTable {
  const char* name;
  int (*chk)(int, CodGeni*);
};
struct SlipSide {
  const char* partner;      // "CUS" / "SUP"
  const char* order;        // "CAS" / "ORD"
  const char* stmt;         // "INC" / "PAY"
  const char* isCus;        // IS_CUS of the movement lines: "1" / "2"
  const char* goods;        // the kind whose prices are proposed and listed: "2A" / "1A"
  const char* stmtIo;       // the statement side of GetThs: "1" / "2"
  const char* orderSwitch;  // SYS_MAST flag: the order columns take input ("OUT_ORD")
  const char* lastDay;      // MAT_MAST field of the last slip day ("OUT_DAY")
  bool partnerEmp;          // the partner's EMP_NO is proposed as the employee
  bool formEmp;             // the preprinted form shows the employee's name
  const SlipTable* tables;  // the tables checked and opened, MIO_MAST first, ended by a null name
  // Where the 24 header fields stand (row, column; held: no control, loaded and saved only).
  struct Place {
    int row, col;
    bool held;
  };
  const Place* places;
  const char* rows[4];  // the captions of rows 1-4 (row 0 is the kind's)
  const char* partnerHint;
  const char* siteHint;
  const char* thrHint;
  const char* priceHint;
  const char* noSite;  // a site missing from WEI_MAST
  const char* noStmt;  // a statement missing or of another partner
  const char *partnerHeads, *empHeads, *stmtHeads;
  const char *askTitle, *askPrompt, *askHeads;     // FUN1 on the partner
  const char *siteTitle, *sitePrompt, *siteHeads;  // FUN1 on the site
  // The order line recomputed (UpdCas00 / UpdOrd00); the statement module (INC_MAST / PAY_MAST).
  void (*orderFill)(Code4* cb, const char* ord, const char* mat1, const char* seq1);
  void (*stmtEntry)(Code4* code, term::Window* parent, char* number);
};
extern const SlipSide kCustomerSide, kSupplierSide;

// What differs between the slip modules.
struct SlipKind {
  unsigned window;          // window number (menu, title, help): 404, 421, 416, 422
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
  bool setsLastSale;        // the save sets the product's last slip day (side's lastDay)
  bool changeNumber;        // command 306 is offered
  bool blankPhraseRefused;  // FUN2 on a blank remark says "資料空白!"
  double settleSign;        // the settlement row's amounts: 1, or -1 for a return
  bool letterhead;          // prints on plain paper under the letterhead unless IS_SUIT is "Y"
  const char* source;       // source position of its record access
  const SlipSide* side = &kCustomerSide;
  const char* necPitch = "~l20";  // line pitch of the form on a printer of the NEC family
  const char* priceHeads = "單價       ^ 數量 ^銷貨單號 ^銷貨日期";  // FUN1 on the price
  // The date's test of the number in add mode: 0 none; 1 a typed number that exists is
  // refused; 2 any number that exists is refused, a blank one too.
  int dayChecksNo = 0;
  bool dayHint = false;          // the date shows "此欄請勿輸入,<ENTER>過去即可" in add mode
  bool quietNumberFail = false;  // a refused number says only so (no "網路錯誤,作業中止!")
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
  Data4* tab(const std::string& name) { return code4data(cb, name.c_str()); }
  // Names of the module's side: partner ("CUS_MAST"), order ("CAS_MATS"), statement ("INC_NO").
  std::string pn(const char* s) const { return std::string(side_.partner) + s; }
  std::string on(const char* s) const { return std::string(side_.order) + s; }
  std::string sn(const char* s) const { return std::string(side_.stmt) + s; }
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
  const SlipSide& side_;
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
