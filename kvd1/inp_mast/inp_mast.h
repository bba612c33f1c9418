// Module 09, the purchase slips: goods received from a supplier, on the slip body with movement
// kind "1A", the day counter "INP", the header table INP_MAST and the supplier side (supplier
// orders ORD_MAST, payable statements PAY_MAST).
#pragma once

#include "entries.h"
#include "slip/slip.h"

// Runs the purchase-slip window (window 416) modally: on the last purchase slip, or on the slip
// of the given number (a window opened with a number does not open the payment). Returns when
// the window has closed, every table closed.
// (declared in entries.h: void INP_MAST(Code4* code, CWnd* parent, char* slipNo))

extern const SlipKind kPurchaseSlip;

class Q09 : public Slip {
 public:
  Q09(Code4* code, term::Window* parent, const char* no = nullptr) : Slip(kPurchaseSlip, code, parent, no) {}
};
