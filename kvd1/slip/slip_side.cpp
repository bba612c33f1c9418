// The two partner sides of the slip modules: customers (sales slips and returns) and suppliers
// (purchase slips and returns).
#include "dbase.h"
#include "entries.h"
#include "slip.h"
#include "updcas00.h"
#include "updord00.h"

namespace {

// An order line brought up to date by its procedure (UpdCas00 or UpdOrd00).
template <class U, void (U::*assignNo)(const char*)>
void fillOrder(Code4* cb, const char* ord, const char* mat1, const char* seq1) {
  U u;
  u.assignCb(cb);
  (u.*assignNo)(ord);
  u.assignMatNo1(mat1);
  u.assignSeqNo(seq1);
  u.process();
}

// The header table of the other kind is opened too (the statement totals read both).
const SlipTable kCustomerTables[] = {
    {"MIO_MAST", chk_mio}, {"WEI_MAST", chk_wei}, {"OUT_MAST", chk_out}, {"OBK_MAST", chk_obk},
    {"CUS_MAST", chk_cus}, {"MAT_MAST", chk_mat}, {"COM_MAST", chk_com}, {"CAS_MAST", chk_cas},
    {"INC_MAST", chk_inc}, {"EMP_MAST", chk_emp}, {"PHR_MAST", chk_phr}, {"SYS_MAST", chk_sys},
    {"AUT_MAST", chk_aut}, {nullptr, nullptr},
};
const SlipTable kSupplierTables[] = {
    {"MIO_MAST", chk_mio}, {"WEI_MAST", chk_wei}, {"INP_MAST", chk_inp}, {"IBK_MAST", chk_ibk},
    {"SUP_MAST", chk_sup}, {"MAT_MAST", chk_mat}, {"COM_MAST", chk_com}, {"ORD_MAST", chk_ord},
    {"PAY_MAST", chk_pay}, {"EMP_MAST", chk_emp}, {"PHR_MAST", chk_phr}, {"SYS_MAST", chk_sys},
    {"AUT_MAST", chk_aut}, {nullptr, nullptr},
};

// Header fields in order: number, button, date, invoice, tax; partner, button, short name,
// address; site, button, site name, delivery address; tax id, period, product line, amount,
// with tax; statement, button, employee, button, employee name, remark.
const SlipSide::Place kCustomerPlaces[] = {
    {0, 10, false}, {0, 18, false}, {0, 38, false}, {0, 54, false}, {0, 71, false},
    {1, 10, false}, {1, 14, false}, {1, 18, false}, {1, 27, false},
    {2, 10, false}, {2, 13, false}, {2, 17, false}, {2, 38, false},
    {3, 10, false}, {3, 29, false}, {3, 45, false}, {3, 54, false}, {3, 71, false},
    {4, 10, false}, {4, 18, false}, {4, 29, false}, {4, 34, false}, {4, 38, false}, {4, 54, false},
};
// The purchase slips keep the site and the employee without a control.
const SlipSide::Place kSupplierPlaces[] = {
    {0, 11, false}, {0, 19, false}, {0, 40, false}, {0, 56, false}, {0, 73, false},
    {1, 11, false}, {1, 15, false}, {1, 19, false}, {1, 28, false},
    {2, 11, true},  {2, 14, true},  {2, 18, true},  {2, 40, true},
    {2, 11, false}, {2, 31, false}, {2, 48, false}, {2, 56, false}, {2, 73, false},
    {3, 11, false}, {3, 19, false}, {3, 31, true},  {3, 36, true},  {3, 40, true},  {3, 53, false},
};

}  // namespace

const SlipSide kCustomerSide = {
    "CUS", "CAS", "INC", "1", "2A", "1", "OUT_ORD", "OUT_DAY", true, true, kCustomerTables, kCustomerPlaces,
    {"客    號:", "衛星客號:                   送貨地址:",
     "統一編號:          帳屬年月:       商品線別:    金額:            含稅:",
     // The blank runs lie under the controls of the row.
     "收款單號:              業務:                    備註: "},
    "按<FUN1>以客戶名稱查代號", "按<FUN1>以衛星客號名稱查代號", "以商品線別區分收款之時機!",
    "點選<FUN1>開窗查歷吏售價!", "查無此衛星客號!", "查無此收款單號!",
    "代號^名稱   ", "代號 ^姓名  ", "收款單號^登記日期^客戶    ^  本期應收^  未結差額^",
    "請輸入客戶名稱", "客戶名稱==>", "客戶名稱^代號^電 話       ^公司地址                                    ",
    "請輸入衛客名稱", "衛客名稱==>", "衛客名稱^母號    ^電 話     ^送貨地址                            ",
    fillOrder<UpdCas00, &UpdCas00::assignCasNo>, INC_MAST,
};

const SlipSide kSupplierSide = {
    "SUP", "ORD", "PAY", "2", "1A", "2", "INP_ORD", "INP_DAY", false, false, kSupplierTables, kSupplierPlaces,
    {"廠    號 :", "統一編號 :          帳屬年月 :       商品線別 :   金額:            含稅:",
     "付款單號 :                                      備註: ", ""},
    "按<FUN1>以廠戶名稱查代號", "按<FUN1>以衛星廠號名稱查代號", "以商品線別區分付款之時機!",
    "點選<FUN1>開窗查歷吏進價!", "查無此衛星廠號!", "查無此付款單號!",
    "代號^名稱    ", "代號 ^姓名    ", "付款單號^登記日期^廠戶    ^  本期應付^  未結差額^",
    "請輸入廠戶名稱", "廠戶名稱==>", "廠戶名稱^代號^電 話       ^公司地址                                    ",
    "請輸入衛廠名稱", "衛廠名稱==>", "衛廠名稱^母號    ^電 話     ^送貨地址                            ",
    fillOrder<UpdOrd00, &UpdOrd00::assignOrdNo>, PAY_MAST,
};
