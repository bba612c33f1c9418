// Module 04, the sales slips: the entry the main program's menu calls, and the module class.
#pragma once

#include "entries.h"
#include "slip/slip.h"

// Runs the sales-slip window (window 404) modally: on the last sales slip, or on the slip of
// the given number (null or blank: none given; a window opened with a number offers no
// drill-down). Returns when the window has closed, every table closed.
// (declared in entries.h: void OUT_MAST(Code4* code, CWnd* parent, char* slipNo))

extern const SlipKind kSalesSlip;

class Q04 : public Slip {
 public:
  Q04(Code4* code, term::Window* parent, const char* no = nullptr) : Slip(kSalesSlip, code, parent, no) {}
};
