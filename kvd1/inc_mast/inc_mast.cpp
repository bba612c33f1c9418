// Module 08: the receipt window's side of the statement window.
#include "entries.h"

#include <array>
#include <string>

#include "cash/cash_sheet.h"
#include "dbase.h"

namespace kvd1 {
namespace {

// Describes the customer receipt form as constant tables, gathers them in kReceipts and passes
// that to runCash, which does the actual work. Fields and labels are tied together by screen row
// and column alone. The one thing that changes here is scanStart, which is reached through a
// pointer in kReceipts and so carries over from one opening of the window to the next.
constexpr std::array<CashField, 24> kFields = {{
    {1, 12, 'C', 4, 'G', "CEDIT", nullptr, vCus, true},
    {1, 16, 'C', 0, 'G', "CBUTTON", nullptr, vBtn, false},
    {1, 20, 'C', 30, 'L', "CEDIT", nullptr, vName, false},
    {2, 12, 'C', 5, 'G', "CBEDIT", "99/99", vYm, false},
    {2, 31, 'C', 1, 'G', "CEDIT", nullptr, vThr, true},
    {2, 46, 'D', 8, 'L', "CBEDIT", "99/99/99", vDay, false},  // typed only when adding
    {2, 68, 'C', 8, 'G', "CEDIT", nullptr, vNo, false},
    {2, 76, 'C', 0, 'G', "CBUTTON", nullptr, vBtn, false},
    {3, 12, 'C', 10, 'G', "CEDIT", nullptr, vFarNo, false},
    {3, 35, 'N', 8, 'G', "CEDIT", nullptr, vFarSum, false},
    {3, 57, 'N', 8, 'G', "CEDIT", nullptr, vEls, false},
    {6, 1, 'N', 8, 'L', "CEDIT", nullptr, vThsSal, false},
    {6, 14, 'N', 8, 'G', "CEDIT", nullptr, vLasYet, false},
    {6, 27, 'N', 8, 'G', "CEDIT", nullptr, vLasOvr, false},
    {6, 40, 'N', 8, 'L', "CEDIT", nullptr, vTotSal, false},
    {9, 1, 'N', 8, 'L', "CEDIT", nullptr, vThsTax, false},
    {9, 14, 'N', 8, 'L', "CEDIT", nullptr, vElsUsed, false},
    {9, 27, 'N', 8, 'G', "CEDIT", nullptr, vLasTax, false},
    {9, 40, 'N', 8, 'L', "CEDIT", nullptr, vTotTax, false},
    {5, 74, 'N', 8, 'L', "CEDIT", nullptr, vMst, false},
    {6, 74, 'N', 8, 'L', "CEDIT", nullptr, vHad, false},
    {7, 74, 'N', 8, 'G', "CEDIT", nullptr, vYet, false},
    {8, 74, 'N', 8, 'G', "CEDIT", nullptr, vOvr, false},
    {9, 74, 'N', 8, 'L', "CEDIT", nullptr, vOff, false},
}};

// Row 5 spells out the sum for the goods amounts in row 6 and row 8 the one for the tax amounts in
// row 9, both at columns 1, 14, 27 and 40; a field that moves needs its label moved too. The array
// size is explicit: too many entries fail to compile, too few leave empty ones at the end.
constexpr std::array<CashText, 10> kTexts = {{
    {1, 1, "客戶代號 :"},
    {2, 1, "收帳年月 :         商品線別 :     登記日期 :            收款單號 :"},
    {3, 1, "發票號碼 :             發票金額 :            月結稅金 :"},
    {5, 1, "本期貨款  ＋ 上期未清  － 上期溢收  ＝ 貨款合計               合計應收 : *"},
    {6, 63, "本期已收 : *"},
    {7, 63, "本期未清 : *"},
    {8, 1, "本期稅金  ＋ 月結稅金  ＋ 上期稅金  ＝ 稅金合計               本期溢收 : *"},
    {9, 63, "差    額 : *"},
    {11, 1, "序 款 別        票別& 支票號碼      到 期 日  帳    號  & 行  庫              金 額"},
    {12, 1, "== ============ =================== ======== =========================== =========="},
}};

// Each entry stands at the index its digit names, with a blank at 0. The hint text in kReceipts
// repeats the same five kinds, so change both together.
const char* const kKinds[] = {"          ", "1.實 收 款", "2.折    讓", "3.現金扣分", "4.其他扣抵", "5.呆    帳"};
int (*const kChecks[])(int, CodGeni*) = {chk_inc, chk_cus, chk_mio, chk_out, chk_obk, chk_aut, chk_sys};
const char* const kTables[] = {"INC_MAST", "CUS_MAST", "MIO_MAST", "OUT_MAST", "OBK_MAST", "AUT_MAST", "SYS_MAST"};
// Must not be const or local, since its address is stored in kReceipts.
std::string scanStart(8, ' ');  // kept for the run of the program

// Filled by position, so the order has to follow the members of CashSide; two neighbouring strings
// swapped would still compile. Movement kind "2A" goes with OUT_MAST and "1B" with OBK_MAST.
const CashSide kReceipts = {
    409, "08.收款單輸入作業", "08", "Kvd\\inc_mast\\inc_mast", "1",
    "INC_MAST", "INC_MAST", "INC_ICNO", "INC_UNIQ", "CUS_MAST", "CUS_NO", "INC_DAY", "INC_NO",
    "2A", "OUT_MAST", "銷  ", "1B", "OBK_MAST", "  退", "INC_SUM",
    kChecks, kTables, kFields, kTexts, kKinds, 464, true,
    "查無此客戶代號!", "1.-實收款,2.-折讓,3.-現金扣分,4.-其他扣抵 5.-呆帳 !", "上期未清款: ", "上期溢收: ",
    "代號 ^名稱                          ", "收款單號^登記日期^客戶    ^  本期應收^  未結差額^",
    "請輸入收款單號", "收款單號==>", "起始收款單號:==>", false, &scanStart,
};

}  // namespace
}  // namespace kvd1

void INC_MAST(Code4* code, CWnd* parent, char* number) { kvd1::runCash(kvd1::kReceipts, code, parent, number); }
