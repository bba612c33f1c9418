// Module 10: the payment window's side of the statement window. It has no invoice fields; the
// tax on the statement itself is typed in the tax line.
#include "entries.h"

#include <array>
#include <string>

#include "cash/cash_sheet.h"
#include "dbase.h"

namespace kvd1 {
namespace {

// Positions must fit the prompts in kTexts. In rows 6 and 9 the fields at columns 1, 14, 27 and 40
// stand under the four terms of the sum printed one row higher, a Chinese character taking two
// cells: "本期貨款" fills columns 1 to 8 and the second term starts at 14.
constexpr std::array<CashField, 21> kFields = {{
    {1, 12, 'C', 4, 'G', "CEDIT", nullptr, vCus, true},
    {1, 16, 'C', 0, 'G', "CBUTTON", nullptr, vBtn, false},
    {1, 20, 'C', 30, 'L', "CEDIT", nullptr, vName, false},
    {2, 12, 'C', 5, 'G', "CBEDIT", "99/99", vYm, false},
    {2, 38, 'C', 1, 'G', "CEDIT", nullptr, vThr, true},
    {3, 12, 'D', 8, 'L', "CBEDIT", "99/99/99", vDay, false},  // typed only when adding
    {3, 38, 'C', 8, 'G', "CEDIT", nullptr, vNo, false},
    {3, 46, 'C', 0, 'G', "CBUTTON", nullptr, vBtn, false},
    {6, 1, 'N', 8, 'L', "CEDIT", nullptr, vThsSal, false},
    {6, 14, 'N', 8, 'G', "CEDIT", nullptr, vLasYet, false},
    {6, 27, 'N', 8, 'G', "CEDIT", nullptr, vLasOvr, false},
    {6, 40, 'N', 8, 'L', "CEDIT", nullptr, vTotSal, false},
    {9, 1, 'N', 8, 'L', "CEDIT", nullptr, vThsTax, false},
    {9, 14, 'N', 8, 'G', "CEDIT", nullptr, vEls, false},
    {9, 27, 'N', 8, 'G', "CEDIT", nullptr, vLasTax, false},
    {9, 40, 'N', 8, 'L', "CEDIT", nullptr, vTotTax, false},
    {5, 74, 'N', 8, 'L', "CEDIT", nullptr, vMst, false},
    {6, 74, 'N', 8, 'L', "CEDIT", nullptr, vHad, false},
    {7, 74, 'N', 8, 'G', "CEDIT", nullptr, vYet, false},
    {8, 74, 'N', 8, 'G', "CEDIT", nullptr, vOvr, false},
    {9, 74, 'N', 8, 'L', "CEDIT", nullptr, vOff, false},
}};

constexpr std::array<CashText, 10> kTexts = {{
    {1, 1, "廠商代號 :"},
    {2, 1, "付帳年月 :                商品線別 :"},
    {3, 1, "登記日期 :                付款單號 :"},
    {5, 1, "本期貨款  ＋ 上期未清  － 上期溢付  ＝ 貨款合計               合計應付 : *"},
    {6, 63, "本期已付 : *"},
    {7, 63, "本期未清 : *"},
    {8, 1, "本期稅金  ＋ 其他稅金  ＋ 上期稅金  ＝ 稅金合計               本期溢付 : *"},
    {9, 63, "差    額 : *"},
    {11, 1, "序 款 別        票別& 支票號碼      到 期 日  帳    號  & 行  庫              金 額"},
    {12, 1, "== ============ =================== ======== =========================== =========="},
}};

// The blank first entry makes the index equal to the digit in the text, so kKinds[3] is "3.現金扣分".
// Each text is ten cells wide.
const char* const kKinds[] = {"          ", "1.實 付 款", "2.折    讓", "3.現金扣分", "4.其他扣抵", "5.呆    帳"};
// Pairs one to one with kTables in the same order, from chk_pay with PAY_MAST to chk_sys with
// SYS_MAST.
int (*const kChecks[])(int, CodGeni*) = {chk_pay, chk_sup, chk_mio, chk_inp, chk_ibk, chk_aut, chk_sys};
const char* const kTables[] = {"PAY_MAST", "SUP_MAST", "MIO_MAST", "INP_MAST", "IBK_MAST", "AUT_MAST", "SYS_MAST"};
// kPayments holds this string's address, so what is stored through it is still there when the next
// payment window opens.
std::string scanStart(8, ' ');  // kept for the run of the program

// The values are matched to the members by position alone. Many neighbours are plain strings, so
// two swapped entries would still compile and mix up table, tag or prompt.
const CashSide kPayments = {
    417, "10.付款單輸入作業", "08", "Kvd\\pay_mast\\pay_mast", "2",
    "PAY_MAST", "PAY_MAST", "PAY_ICNO", "PAY_UNIQ", "SUP_MAST", "SUP_NO", "PAY_DAY", "PAY_NO",
    "1A", "INP_MAST", "進  ", "2B", "IBK_MAST", "  退", "PAY_SUM",
    kChecks, kTables, kFields, kTexts, kKinds, 461, false,
    "查無此廠商代號!", "1.-實付款,2.-折讓,3.-現金扣分,4.-其他扣抵 5.-呆帳 !", "上期未清款: ", "上期溢付: ",
    "代號 ^名稱                          ", "付款單號^登記日期^廠商    ^  本期應付^  未結差額^",
    "請輸入付款單號", "付款單號==>", "起始付款單號:==>", true, &scanStart,
};

}  // namespace
}  // namespace kvd1

// The entry is a global function, so it names kvd1 explicitly; kPayments is reachable that way
// because members of an unnamed namespace are visible in the namespace around it.
void PAY_MAST(Code4* code, CWnd* parent, char* number) { kvd1::runCash(kvd1::kPayments, code, parent, number); }
