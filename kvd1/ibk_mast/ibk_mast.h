// Module 15, the purchase returns: goods sent back to a supplier, on the slip body of the
// purchase slips with movement kind "2B", the day counter "IBK" and the header table IBK_MAST.
#pragma once

#include "entries.h"
#include "slip/slip.h"

// Runs the purchase-return window (window 422) modally: on the last return, or on the return of
// the given number. Returns when the window has closed, every table closed.
// (declared in entries.h: void IBK_MAST(Code4* code, CWnd* parent, char* slipNo))

extern const SlipKind kPurchaseReturn;

class Q15 : public Slip {
 public:
  Q15(Code4* code, term::Window* parent, const char* no = nullptr) : Slip(kPurchaseReturn, code, parent, no) {}
};
