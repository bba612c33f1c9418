// Module 02: the products (MAT_MAST) with their common codes (COM_MAST), the stock shown from
// the ledger, the stock count and the ledger rebuild.
#include <string>

#include "Msg_box.h"
#include "P0expr.h"
#include "P0msg.h"
#include "P0traday.h"
#include "Prog_dlg.h"
#include "kvd1.h"
#include "mat_mast/mat_stock.h"
#include "platform/codepage/codepage.h"
#include "shared/one_rec.h"
#include "stkcur00.h"

namespace kvd1 {
namespace {

const char* const kYesNo[] = {"    ", "Y.是", "N.否"};
const char* const kAction[] = {"      ", "1.加入", "2.刪除"};

const FieldDef kFields[] = {
    {1, 14, 'C', 18, 0, 'G', "CEDIT", "MAT_NO", kUpper, "!!!!!!!!!!!!!!!"},
    {1, 32, 'C', 0, 0, 'G', "CBUTTON"},
    {3, 14, 'C', 16, 0, 'G', "CEDIT", "MAT_NAME"},
    {4, 14, 'C', 16, 0, 'G', "CEDIT", "MAT_DES1"},
    {5, 14, 'C', 16, 0, 'G', "CEDIT", "MAT_DES2"},
    {6, 14, 'C', 4, 0, 'G', "CEDIT", "UNIT"},
    {7, 14, 'C', 4, 0, 'G', "CEDIT", "UNIT1", 0, nullptr, {}, 5},  // blank: the base unit
    {8, 14, 'N', 6, 0, 'G', "CEDIT", "TRA_AMOU"},
    {9, 14, 'N', 9, 2, 'G', "CEDIT", "UNIT_COST"},
    {10, 14, 'N', 9, 2, 'G', "CEDIT", "PRICE1"},
    {11, 14, 'N', 9, 2, 'G', "CEDIT", "PRICE2"},
    {12, 14, 'C', 4, 1, 'G', "CCOMBO", "IS_STK", 0, nullptr, kYesNo},
    {13, 14, 'N', 6, 0, 'L', "CEDIT", "CUR_AMOU"},  // the stock on hand, stored by a save
    {14, 14, 'N', 10, 3, 'L', "CEDIT"},              // the same in packages
    {15, 14, 'C', 8, 0, 'L', "CEDIT"},               // the day of the stock shown (today)
    {16, 14, 'N', 6, 0, 'G', "CEDIT", "HIG_AMOU"},
    {3, 46, 'N', 6, 0, 'G', "CEDIT", "SAF_AMOU"},
    {4, 46, 'N', 6, 0, 'L', "CEDIT"},
    {5, 46, 'N', 6, 0, 'L', "CEDIT"},
    {6, 46, 'C', 8, 0, 'L', "CEDIT", "OUT_DAY", kDate | kShowOnly},
    {7, 46, 'C', 8, 0, 'L', "CEDIT", "INP_DAY", kDate | kShowOnly},
    {8, 46, 'C', 4, 0, 'G', "CEDIT", "SORT_C"},
    {9, 46, 'C', 4, 1, 'G', "CCOMBO", "IS_ASM", 0, nullptr, kYesNo},
    {10, 46, 'N', 9, 2, 'G', "CEDIT", "PRICE3"},
    {3, 56, 'C', 18, 0, 'G', "CEDIT", nullptr, kUpper},  // a common code to add or remove
    {3, 74, 'C', 0, 0, 'G', "CBUTTON"},
    {4, 56, 'C', 6, 1, 'G', "CCOMBO", nullptr, 0, nullptr, kAction},
    {5, 56, 'C', 18, 0, 'L', "CEDIT"},  // the product's codes, twelve rows
    {6, 56, 'C', 18, 0, 'L', "CEDIT"},
    {7, 56, 'C', 18, 0, 'L', "CEDIT"},
    {8, 56, 'C', 18, 0, 'L', "CEDIT"},
    {9, 56, 'C', 18, 0, 'L', "CEDIT"},
    {10, 56, 'C', 18, 0, 'L', "CEDIT"},
    {11, 56, 'C', 18, 0, 'L', "CEDIT"},
    {12, 56, 'C', 18, 0, 'L', "CEDIT"},
    {13, 56, 'C', 18, 0, 'L', "CEDIT"},
    {14, 56, 'C', 18, 0, 'L', "CEDIT"},
    {15, 56, 'C', 18, 0, 'L', "CEDIT"},
    {16, 56, 'C', 18, 0, 'L', "CEDIT"},
};

const Prompt kPrompts[] = {
    {1, 1, "產 品 代 號:                                            通  用  代  號"},
    {3, 1, "品      名 : xxxxxxxxxxxxxxxx   安  全  量 : "},
    {4, 1, "說      明1:                    建議製造量 : "},
    {5, 1, "說      明2:                    低於安全量 : "},
    {6, 1, "單      位 :                    最 近 出 貨: "},
    {7, 1, "包裝 單 位 :                    最 近 進 貨: "},
    {8, 1, "包裝 數 量 :                    類      別 : "},
    {9, 1, "單位 成 本 :                    是否組合品 : "},
    {10, 1, "單位 售 價 :                    單 件 工 資:"},
    {11, 1, "包裝 售 價 :"},
    {12, 1, "是否庫存品 :"},
    {13, 1, "現  存  量 :"},
    {14, 1, "包裝現存量 :"},
    {15, 1, "現存 日 期 :"},
    {16, 1, "最  高  量 :"},
};

// The field-0 list runs over every code and gives the product the code stands for; the field-24
// list only this product's codes.
const PickDef kPicks[] = {
    {0, "COM_MAST", "COM_MAST", "代 號             ^名稱            ", "COM_NO", "MAT_NO"},
    {24, "COM_MAST", "COM_MATC", "通用代號          ", "COM_NO", "COM_NO", 0},
};

const FindDef kFind = {40056, "MAT_NAME", "請輸入商品名稱", "商品名稱==>", 16,
                       "商品名稱        ^說明1           ^代  號            ",
                       "MAT_NAME+'^'+MAT_DES1+'^'+MAT_NO"};

int (*const kChecks[])(int, CodGeni*) = {chk_mat, chk_com, chk_mio};
const char* const kTables[] = {"MAT_MAST", "COM_MAST", "MIO_MAST"};

const OneRecDesc kDesc = {402, "02.商品資料輸入作業", "02", "Kvd\\mat_mast\\mat_mast", kChecks, kTables,
                          1, 0, kFields, kPrompts, kPicks, &kFind};

// The product window's own commands.
enum : int { ID_BROW = 347, ID_CURAMOU = 40053, ID_REMIO = 40054 };

std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

class Q02 : public OneRec {
 public:
  Q02(Code4* code, term::Window* parent) : OneRec(kDesc, code, parent) {}

 protected:
  void addCommands() override {
    addTool(ID_BROW, term::fkey(6), cp::tr("瀏覽"));
    addCmd(ID_CURAMOU, term::fkey(7), cp::tr("盤點"), {}, false);  // in every mode
    addTool(ID_REMIO, term::fkey(8), cp::tr("重算庫存"));            // browse mode only
    // Their menu: on a narrow screen the key bar has no room left for their keys.
    menu().add(cp::tr("維護")).items = {{cp::tr("盤點"), ID_CURAMOU}, {cp::tr("重算庫存"), ID_REMIO}};
  }

  enum {
    kCode = 0, kName = 2, kUnit = 5, kUnit1 = 6, kFactor = 7, kCost = 8, kPrice1 = 9, kPrice2 = 10,
    kIsStk = 11, kStock = 12, kPackages = 13, kStockDay = 14, kIsAsm = 22, kCommon = 24,
    kAction = 26, kRows = 27, kRowCount = 12,
  };

  std::string code() { return padded(fidAt(kCode)->text(), 18); }

  void onCommand(int id) override {
    if (id == ID_BROW || id == ID_CURAMOU || id == ID_REMIO) getFidText(curFid);  // the code as typed
    switch (id) {
      case ID_BROW: browse(); break;
      case ID_CURAMOU: stockCount(); break;
      case ID_REMIO: rebuild(); break;
      default: OneRec::onCommand(id); break;
    }
  }

  // ---- showing a product ----------------------------------------------------------------------

  void getVar() override {
    OneRec::getVar();
    if (curRec <= 0) return;
    setText(kCommon, "");
    setText(kAction, "1");
    getComList("");
    setText(kStockDay, kvd1::todayRoc());
    showStock();
    d0select(table1());
  }

  // The stock at the end of the day shown in its field (today).
  void showStock() {
    StockFigure s = stockAtEndOf(cb, code().c_str(), fidAt(kStockDay)->text());
    number(kStock) = s.base;
    number(kPackages) = s.packages;
  }

  // The product's codes from the code `from` on, one per row, as many as the rows hold.
  void getComList(const std::string& from) {
    CodGeni w;
    w.assignCb(cb);
    w.saveData();
    for (int r = 0; r < kRowCount; ++r) setText(kRows + r, "");
    const std::string mat = code();
    if (Data4* com = table("COM_MAST")) {
      w.d0select(com);
      w.order("COM_MATC");
      w.seek2((mat + from).c_str(), srcName, __LINE__);
      for (int r = 0; r < kRowCount && !d4eof(com) && fieldIs(com, "MAT_NO", mat); ++r) {
        setText(kRows + r, f4str(d4field(com, "COM_NO")));
        w.skip2(1, srcName, __LINE__);
      }
    }
    w.restoreData(1);
  }

  static bool fieldIs(Data4* d, const char* name, const std::string& value) {
    Field4* f = d4field(d, name);
    return f && std::string(f4ptr(f), std::size_t(f4len(f))) == padded(value, std::size_t(f4len(f)));
  }

  // ---- entering and leaving fields --------------------------------------------------------------

  void scrGet(int i) override {
    OneRec::scrGet(i);
    switch (i) {
      case kUnit1: proMsg(cp::tr("一個以上之數量組合成一較大之包裝單位，如'箱'，'打'。").c_str()); break;
      case kCost: proMsg(cp::tr("若期初有數量，單位成本請輸入估計金額，不可為零。").c_str()); break;
      case kPrice2:
        proMsg(cp::tr("大包裝單位之售價。").c_str());
        if (number(kPrice2) == 0) number(kPrice2) = number(kPrice1) * number(kFactor);
        break;
      case kIsStk:
        if (text(kIsStk).empty()) setText(kIsStk, "Y");
        break;
      case kIsAsm:
        if (text(kIsAsm).empty()) setText(kIsAsm, "N");
        break;
      default: return;
    }
    setFidText(i, 1);
  }

  int codeRule() override {
    // A common code typed in inquire mode finds the product it stands for.
    if (curMode == 2)
      if (Data4* com = table("COM_MAST")) {
        d0select(com);
        order("COM_MAST");
        if (seek2(code().c_str(), srcName, __LINE__) == 0) {
          setText(kCode, f4str(d4field(com, "MAT_NO")));
          setFidText(kCode, 1);
        }
        d0select(table1());
      }
    int refused = OneRec::codeRule();
    if (curMode == 1 && refused == 0) {
      // A new product keeps no stock unless "Y" is chosen.
      for (int f : {int(kIsStk), int(kIsAsm)})
        if (text(f).empty()) {
          setText(f, "N");
          setFidText(f, 1);
        }
    }
    return refused;
  }

  int fieldRule(int i) override {
    if (i == kName && text(kName).empty()) {
      say("不得空白!");
      return 1;
    }
    if ((i == kIsStk || i == kIsAsm) && text(i) != "Y" && text(i) != "N") {
      say("請輸入 Y 或 N !");
      return 1;
    }
    if (i == kCommon && !text(kCommon).empty()) return commonCodeRule();
    return 0;
  }

  // A common code may not be one that another existing product holds; a row left by a deleted
  // product is removed and the code is free again.
  int commonCodeRule() {
    Data4* com = table("COM_MAST");
    if (!com) return 0;
    int refused = 0;
    d0select(com);
    order("COM_MAST");
    if (seek2(padded(text(kCommon), 18).c_str(), srcName, __LINE__) == 0 && !fieldIs(com, "MAT_NO", code())) {
      const std::string other = f4str(d4field(com, "MAT_NO"));
      d0select(table1());
      order("MAT_MAST");
      if (seek2(other.c_str(), srcName, __LINE__) == 0) {
        say2("此通用代號為其他產品使用中!", other.substr(0, other.find_last_not_of(' ') + 1));
        refused = 1;
      } else if (rec_lock2(d4recNo(com), srcName, __LINE__) == 0) {
        d4delete(com);
        d4write(com, -1);
        d4unlock(com);
      }
      if (curRec > 0) go2(curRec, srcName, __LINE__);
    }
    d0select(table1());
    return refused;
  }

  // ---- saving and deleting ------------------------------------------------------------------------

  void repVar() override {
    Data4* com = table("COM_MAST");
    const std::string mat = code();
    CodGeni w;
    w.assignCb(cb);
    w.saveData();
    if (com) {
      w.d0select(com);
      w.order("COM_MATC");
      // 1. A new code: the product's rows follow it; the old code stays one of its codes.
      if (curMode == 5) {
        const std::string old = padded(f4str(d4field(table1(), "MAT_NO")), 18);
        while (old != mat && w.seek2(old.c_str(), srcName, __LINE__) == 0) {
          f4assign(d4field(com, "MAT_NO"), mat.c_str());
          d4write(com, -1);
        }
      }
    }
    // 2. The product.
    d0select(table1());
    OneRec::repVar();
    if (com) {
      const std::string isAsm = padded(text(kIsAsm), 1);
      auto addRow = [&](const std::string& comNo) {
        if (w.add_rec2(srcName, __LINE__) != 0) return;
        f4assign(d4field(com, "COM_NO"), comNo.c_str());
        f4assign(d4field(com, "MAT_NO"), mat.c_str());
        f4assign(d4field(com, "IS_ASM"), isAsm.c_str());
        d4write(com, -1);
        d4unlock(com);
      };
      // 3. The product's own code row.
      w.d0select(com);
      w.order("COM_MAST");
      if (w.seek2((mat + mat).c_str(), srcName, __LINE__) != 0) addRow(mat);
      // 4. The common code of field 24: "1" added, "2" removed.
      const std::string common = padded(text(kCommon), 18);
      if (!text(kCommon).empty()) {
        w.order("COM_MATC");
        const bool have = w.seek2((mat + common).c_str(), srcName, __LINE__) == 0;
        if (text(kAction) == "1" && !have) addRow(common);
        if (text(kAction) == "2" && have) {
          d4delete(com);
          d4write(com, -1);
        }
      }
      // 5. Every row of the product carries its IS_ASM.
      w.order("COM_MATC");
      for (w.seek2(mat.c_str(), srcName, __LINE__); !d4eof(com) && fieldIs(com, "MAT_NO", mat);
           w.skip2(1, srcName, __LINE__)) {
        if (f4str(d4field(com, "IS_ASM"))[0] != isAsm[0]) {
          f4assign(d4field(com, "IS_ASM"), isAsm.c_str());
          d4write(com, -1);
        }
      }
      d4flush(com);
    }
    w.restoreData(1);
    d0select(table1());
  }

  // The deleted product's codes go with it; its movement lines stay.
  void afterDel() override {
    Data4* com = table("COM_MAST");
    if (!com) return;
    const std::string mat = padded(f4str(d4field(table1(), "MAT_NO")), 18);
    CodGeni w;
    w.assignCb(cb);
    w.saveData();
    w.d0select(com);
    w.order("COM_MATC");
    while (w.seek2(mat.c_str(), srcName, __LINE__) == 0 && fieldIs(com, "MAT_NO", mat)) {
      d4delete(com);
      d4write(com, -1);
    }
    d4flush(com);
    w.restoreData(1);
    d0select(table1());
  }

  // ---- pick lists --------------------------------------------------------------------------------

  void plist(int i) override {
    for (const PickDef& p : desc.picks)
      if (p.field == i) {
        picking_ = i;
        runPick(p);
        picking_ = -1;
      }
  }

  void afterPick(int i) override {
    if (i != kCommon) return;
    getComList(padded(text(kCommon), 18));
    dspFid(1);
  }

  int winDat(std::string& buf) override {
    buf = e0string();
    if (picking_ == kCode) {
      // The name of the product the code stands for.
      std::string name;
      Data4* com = table("COM_MAST");
      Data4* mat = table1();
      if (com && mat) {
        Tag4* was = d4tagSelected(mat);
        d4tagSelect(mat, d4tag(mat, "MAT_MAST"));
        if (d4seek(mat, f4str(d4field(com, "MAT_NO"))) == 0) name = f4str(d4field(mat, "MAT_NAME"));
        d4tagSelect(mat, was);
      }
      buf += "^" + padded(name, 16);
    } else if (curMode == 0 && picking_ < 0) {
      // Browse and find lists: the stock at the end of today follows each product.
      Data4* mat = table1();
      StockFigure s = stockAtEndOf(cb, f4str(d4field(mat, "MAT_NO")), todayRoc().c_str());
      buf += fidNumber(s.base, 6, 0);
    }
    return 1;
  }

  void browse() {
    d0select(table1());
    order("MAT_MAST");
    seek2(text(kCode).c_str(), srcName, __LINE__);
    const int r = runList(table1(), "代 號             ^名稱            ^說明1           ^說明2           ^現存量 ",
                          "MAT_NO+'^'+MAT_NAME+'^'+MAT_DES1+'^'+MAT_DES2+'^'", 1);
    d0select(table1());
    if (r == 1) loadCur();
    else if (curRec > 0) go2(curRec, srcName, __LINE__);
  }

  // ---- stock count and ledger rebuild ---------------------------------------------------------

  // Whether the code of field 0 is a saved product (the table states stay as they were).
  bool savedProduct() {
    CodGeni w;
    w.assignCb(cb);
    w.saveData();
    w.d0select(table1());
    w.order("MAT_MAST");
    const bool found = !text(kCode).empty() && w.seek2(code().c_str(), srcName, __LINE__) == 0;
    w.restoreData(1);
    d0select(table1());
    return found;
  }

  void stockCount() {
    // A count line needs a product: a code typed but not saved yet (add, copy) counts nothing.
    if (!savedProduct()) {
      say("查無此代號!");
      return;
    }
    const std::string mat = code();
    std::string day = countDay_.empty() ? todayRoc() : countDay_;
    char qtyText[32];
    std::snprintf(qtyText, sizeof qtyText, "%g", stockAtEndOf(cb, mat.c_str(), day.c_str()).base);
    std::string qty = qtyText;
    const std::string title = cp::tr("盤點結果輸入");
    // The count day is a whole date (the form of a date picker): an invalid one is asked again.
    for (;;) {
      CAnsMsg box(this);
      box.assignTitle(title.c_str());
      if (box.DoModal(cp::tr("盤點日期：").c_str(), day, "99/99/99") != 1) return;
      if (chk_day(0, day.c_str()) == 1) break;
      say("日期有誤!");
    }
    qty.resize(12, ' ');
    CAnsMsg box(this);
    box.assignTitle(title.c_str());
    if (box.DoModal(cp::tr("結存數量：").c_str(), qty) != 1) return;
    countDay_ = day;
    if (kvd1::stockCount(cb, mat.c_str(), day.c_str(), fidParse(qty)) != 0) say("網路錯誤,作業中止!");
    d0select(table1());
    showStock();
    setFidText(kStock, 1);
    setFidText(kPackages, 1);
  }

  void rebuild() {
    if (yn_msg(cp::tr("是否確定進行本作業?").c_str()) != 1) return;
    int r = 0;
    {
      CProgressDlg progress(326);
      progress.Create(this);
      progress.SetRange32(1, int(d4recCount(table1())) + 1);
      progress.SetStep(1);
      progress.SetPos(1);
      r = rebuildLedger(
          cb,
          [&](const char* mat) {
            progress.SetStatus(mat);
            progress.StepIt();
          },
          [&] { return progress.CheckCancelButton() != 0; });
      d0select(table1());
      msg(1, cp::tr(r == 0 ? "作業完成!" : "網路錯誤,作業中止!").c_str(), nullptr);
    }
  }

 private:
  int picking_ = -1;       // the field whose pick list is open, else -1
  std::string countDay_;   // the day of the last count in this window
};

}  // namespace
}  // namespace kvd1

void MAT_MAST(Code4* code, CWnd* parent) { kvd1::runModule<kvd1::Q02>(code, parent); }

