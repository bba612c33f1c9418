/*
 * Sets the shared slip window up for sales slips, movement kind "2A", and runs one from creation
 * through its modal loop to clean-up.
 */
#include "out_mast.h"

const SlipKind kSalesSlip = {
    404, "2", "A", "OUT_MAST", "OUT_NO", "OUT_DAY", "OUT", "OUT_PRT", "5",
    "銷貨單號:                   銷貨日期:           發票:            稅額:",
    "序 訂單.......... 品號................. 品名............ 單位.... 銷貨量 ..單..價",
    "銷貨單號^銷貨日期^客戶    ",
    true, true, true, true, 1.0, true, "Kvd\\out_mast\\out_mast",
};

void OUT_MAST(Code4* code, CWnd* parent, char* slipNo) {
  Q04 w(code, parent, slipNo);
  w.Create1();
  w.DoModal();
  w.free();
}
