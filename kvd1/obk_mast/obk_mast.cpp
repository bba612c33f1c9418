/*
 * Describes sales returns as movement kind "1B" for the shared slip window, then creates that
 * window, runs it modally and frees it before returning.
 */
#include "obk_mast.h"

const SlipKind kSalesReturn = {
    421, "1", "B", "OBK_MAST", "OBK_NO", "OBK_DAY", "OBK", "OBK_PRT", "7",
    "退貨單號:                   退貨日期:           發票:            稅額:",
    "序 訂單.......... 品號................. 品名............ 單位.... 退貨量 ..單..價",
    "退貨單號^退貨日期^客戶    ",
    false, false, false, false, -1.0, false, "Kvd\\obk_mast\\obk_mast",
};

void OBK_MAST(Code4* code, CWnd* parent, char* returnNo) {
  Q14 w(code, parent, returnNo);
  w.Create1();
  w.DoModal();
  w.free();
}
