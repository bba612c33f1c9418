// The entries of the modules and reports that the menus call. Each builds its window on its own
// stack with the engine instance and the parent, runs it modally (the parent stays disabled
// meanwhile) and returns when the window has closed, having closed every table of the engine
// instance and left the data folder as the working folder. A document module given a number
// (8 characters) opens at that document, given null at the last one of its kind.
//
// The module libraries (kvd1, kvd2) define them as they are built; the main program's dispatch
// table names each one and calls it once its library defines it.
#pragma once

#include "platform/xbase/d4all.h"

namespace term {
class Window;
}
using CWnd = term::Window;

// Slips and statements (document modules).
void OUT_MAST(Code4* code, CWnd* parent, char* slipNo);  // sales slips (404)
void OBK_MAST(Code4* code, CWnd* parent, char* slipNo);  // sales returns (421)
void INP_MAST(Code4* code, CWnd* parent, char* slipNo);  // purchase slips
void IBK_MAST(Code4* code, CWnd* parent, char* slipNo);  // purchase returns
void INC_MAST(Code4* code, CWnd* parent, char* number);  // receipts (409)
void PAY_MAST(Code4* code, CWnd* parent, char* number);  // payments (417)

// Orders, stock documents, phrases.
void CAS_MAST(Code4* code, CWnd* parent);  // customer orders (408)
void ORD_MAST(Code4* code, CWnd* parent);  // supplier orders (403)
void ADJ_MAST(Code4* code, CWnd* parent);  // stock adjustments (428)
void ASM_MAST(Code4* code, CWnd* parent);  // product bundles (441)
void PRD_MAST(Code4* code, CWnd* parent);  // assembly receipts (442)
void PHR_MAST(Code4* code, CWnd* parent);  // phrase presets (412)

// Master files, settings, closing and maintenance.
void SYS_MAST(Code4* code, CWnd* parent);  // system parameters (423)
void CUS_MAST(Code4* code, CWnd* parent);  // customers (401)
void SUP_MAST(Code4* code, CWnd* parent);  // suppliers (405)
void MAT_MAST(Code4* code, CWnd* parent);  // products (402)
void EMP_MAST(Code4* code, CWnd* parent);  // employees (411)
void WEI_MAST(Code4* code, CWnd* parent);  // satellite customers (407)
void END_PROC(Code4* code, CWnd* parent);  // period closing (410)
void FIL_PACK(Code4* code, CWnd* parent);  // data-file maintenance and version update (400)

// Statements, documents and lists reports.
void OUT_PRNT(Code4* code, CWnd* parent);
void INP_PRNT(Code4* code, CWnd* parent);
void MAT_PRNT(Code4* code, CWnd* parent);
void CUS_PRNT(Code4* code, CWnd* parent);
void SUP_PRNT(Code4* code, CWnd* parent);
void INC_PRNT(Code4* code, CWnd* parent);
void PAY_PRNT(Code4* code, CWnd* parent);
void MIS_PRNT(Code4* code, CWnd* parent);
void MIC_PRNT(Code4* code, CWnd* parent);
void IAL_PRNT(Code4* code, CWnd* parent);
void MPS_PRNT(Code4* code, CWnd* parent);
void MPY_PRNT(Code4* code, CWnd* parent);
void OAL_PRNT(Code4* code, CWnd* parent);

// Movement and sales statistics reports.
void CMS_PRNT(Code4* code, CWnd* parent);
void SMS_PRNT(Code4* code, CWnd* parent);
void CSE_PRNT(Code4* code, CWnd* parent);
void SSE_PRNT(Code4* code, CWnd* parent);
void OMS_PRNT(Code4* code, CWnd* parent);
void IMS_PRNT(Code4* code, CWnd* parent);
void MIO_PRNT(Code4* code, CWnd* parent);
void OYT_PRNT(Code4* code, CWnd* parent);
void IYT_PRNT(Code4* code, CWnd* parent);
void SAL_PRNT(Code4* code, CWnd* parent);
