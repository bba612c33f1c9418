/*
 * Describes the purchase slip as a constant table for the shared slip window, then creates that
 * window, runs it modally and frees it.
 */
#include "inp_mast.h"

const SlipKind kPurchaseSlip = {
    416, "1", "A", "INP_MAST", "INP_NO", "INP_DAY", "INP", "INP_PRT", "6",
    "進貨單號 :                   進貨日期 :           發票:            稅額:",
    "序 訂單.......... 品號................. 品名............ 單位.... 進貨量 ....單..價",
    "進貨單號^進貨日期^廠戶    ",
    false, true, false, false, 1.0, false, "Kvd\\inp_mast\\inp_mast",
    &kSupplierSide, "~l16", "單價       ^ 數量 ^銷貨單號 ^銷貨日期", 1, true, true,
};

void INP_MAST(Code4* code, CWnd* parent, char* slipNo) {
  Q09 w(code, parent, slipNo);
  w.Create1();
  w.DoModal();
  w.free();
}
