// The definitions of the 23 tables of the data folder. Each chk_<word> makes sure that its
// table exists in the working folder (the data folder) with its production index:
//   mode 0 (any mode but 1): create a missing table with its index, rebuild a missing index,
//          leave the table closed;
//   mode 1: the same, then open the table exclusively and leave it as the context's current
//          table with its default tag.
// Progress goes to the context's w4 / w4clear. Result 0, or -1 (no message: the caller reports).
#pragma once

#include "chk_table.h"

class CodGeni;

int chk_adj(int mode, CodGeni* ctx);  // ADJ_MAST stock-adjustment headers
int chk_asm(int mode, CodGeni* ctx);  // ASM_MAST recipes of assembled products
int chk_aut(int mode, CodGeni* ctx);  // AUT_MAST day counters of document numbering
int chk_cas(int mode, CodGeni* ctx);  // CAS_MAST customer-order lines
int chk_com(int mode, CodGeni* ctx);  // COM_MAST common product codes
int chk_cus(int mode, CodGeni* ctx);  // CUS_MAST customers
int chk_emp(int mode, CodGeni* ctx);  // EMP_MAST employees
int chk_ibk(int mode, CodGeni* ctx);  // IBK_MAST purchase-return headers
int chk_inc(int mode, CodGeni* ctx);  // INC_MAST receivable statements and receipts
int chk_inp(int mode, CodGeni* ctx);  // INP_MAST purchase-slip headers
int chk_mat(int mode, CodGeni* ctx);  // MAT_MAST products
int chk_mio(int mode, CodGeni* ctx);  // MIO_MAST movement lines and stock ledger
int chk_obk(int mode, CodGeni* ctx);  // OBK_MAST sales-return headers
int chk_ord(int mode, CodGeni* ctx);  // ORD_MAST supplier-order lines
int chk_out(int mode, CodGeni* ctx);  // OUT_MAST sales-slip headers
int chk_pay(int mode, CodGeni* ctx);  // PAY_MAST payable statements and payments
int chk_phr(int mode, CodGeni* ctx);  // PHR_MAST standard phrases
int chk_sec(int mode, CodGeni* ctx);  // SEC_MAST sales areas
int chk_sup(int mode, CodGeni* ctx);  // SUP_MAST suppliers
int chk_sys(int mode, CodGeni* ctx);  // SYS_MAST system parameters (record "01")
int chk_wei(int mode, CodGeni* ctx);  // WEI_MAST delivery sites
int chk_wr1(int mode, CodGeni* ctx);  // WR1_MAST work-order lines
int chk_wrk(int mode, CodGeni* ctx);  // WRK_MAST work-order headers

extern const TableDef def_adj, def_asm, def_aut, def_cas, def_com, def_cus, def_emp, def_ibk,
    def_inc, def_inp, def_mat, def_mio, def_obk, def_ord, def_out, def_pay, def_phr, def_sec,
    def_sup, def_sys, def_wei, def_wr1, def_wrk;

// Every definition, in the order of the table words.
struct DbaseEntry {
  const char* word;  // "adj"
  int (*chk)(int mode, CodGeni* ctx);
  const TableDef* def;
};
inline constexpr int kDbaseTables = 23;
extern const DbaseEntry dbase_tables[kDbaseTables];
