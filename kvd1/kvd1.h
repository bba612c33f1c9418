// The entries of the module library that the main program's menus call. Each builds its module
// window on its own stack with the engine instance and the parent, runs it modally (the parent
// takes no input meanwhile) and returns when the window has closed, having closed every table of
// the engine instance and left the data folder as the working folder. A table that fails its
// definition check or cannot be opened ends the program inside the module.
#pragma once

// The entry contracts are declared once, for the module libraries and the main program alike.
#include "entries.h"

// Defined here so far: SYS_MAST, CUS_MAST, SUP_MAST, MAT_MAST, EMP_MAST, WEI_MAST, OUT_MAST,
// OBK_MAST, INP_MAST, IBK_MAST, INC_MAST, PAY_MAST.
