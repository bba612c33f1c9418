// The entries of the module library that the main program's menus call. Each builds its module
// window on its own stack with the engine instance and the parent, runs it modally (the parent
// takes no input meanwhile) and returns when the window has closed, having closed every table of
// the engine instance and left the data folder as the working folder. A table that fails its
// definition check or cannot be opened ends the program inside the module.
#pragma once

#include "platform/xbase/d4all.h"

namespace term {
class Window;
}
using CWnd = term::Window;

// Master files and settings: the one-record modules.
void SYS_MAST(Code4* code, CWnd* parent);  // 16 system parameters (window 423)
void CUS_MAST(Code4* code, CWnd* parent);  // 01 customers (window 401)
void SUP_MAST(Code4* code, CWnd* parent);  // 20 suppliers (window 405)
void MAT_MAST(Code4* code, CWnd* parent);  // 02 products, stock count, ledger rebuild (window 402)
void EMP_MAST(Code4* code, CWnd* parent);  // 21 employees (window 411)
void WEI_MAST(Code4* code, CWnd* parent);  // 05 delivery sites of customers (window 407)
