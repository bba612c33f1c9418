// Module 14, the sales returns: goods a customer gives back, on the slip body of the sales
// slips with movement kind "1B", the day counter "OBK" and the header table OBK_MAST.
#pragma once

#include "entries.h"
#include "slip/slip.h"

// Runs the sales-return window (window 421) modally: on the last return, or on the return of
// the given number. Returns when the window has closed, every table closed.
// (declared in entries.h: void OBK_MAST(Code4* code, CWnd* parent, char* returnNo))

extern const SlipKind kSalesReturn;

class Q14 : public Slip {
 public:
  Q14(Code4* code, term::Window* parent, const char* no = nullptr) : Slip(kSalesReturn, code, parent, no) {}
};
