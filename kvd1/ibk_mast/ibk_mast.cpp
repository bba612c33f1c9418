#include "ibk_mast.h"

// The price list and proposal still read the supplier's purchases; no purchase day is set.
const SlipKind kPurchaseReturn = {
    422, "2", "B", "IBK_MAST", "IBK_NO", "IBK_DAY", "IBK", "IBK_PRT", "8",
    "退貨單號 :                   退貨日期 :           發票:            稅額:",
    "序 訂單.......... 品號................. 品名............ 單位.... 退貨量 ....單..價",
    "退貨單號^退貨日期^廠戶    ",
    false, false, false, false, -1.0, false, "Kvd\\ibk_mast\\ibk_mast",
    &kSupplierSide, "~l20", "單價       ^ 數量 ^進貨單號 ^銷貨日期", 2, false, true,
};

void IBK_MAST(Code4* code, CWnd* parent, char* slipNo) {
  Q15 w(code, parent, slipNo);
  w.Create1();
  w.DoModal();
  w.free();
}
