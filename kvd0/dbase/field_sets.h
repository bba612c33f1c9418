// Field lists that two tables share: the customer and supplier side of one kind of record has the
// same fields in the same order, widths and meanings, with the side's own names in a few places.
// Each list ends with a null name (unused places at the end stay null too).
#pragma once

#include <array>

#include "platform/xbase/d4all.h"

namespace dbase {

inline constexpr FIELD4INFO kEnd = {nullptr, 0, 0, 0, 0};

// Partner masters (CUS_MAST, SUP_MAST): the code, the sixteen shared fields, and for customers
// the sales area and the salesperson.
constexpr std::array<FIELD4INFO, 20> partnerFields(const char* code, bool customer) {
  return {{{code, 'C', 4, 0, 0},
           {"NAME", 'C', 30, 0, 0},
           {"ALIAS", 'C', 8, 0, 0},
           {"BOSER", 'C', 8, 0, 0},
           {"BB1", 'C', 12, 0, 0},
           {"CNTER", 'C', 8, 0, 0},
           {"BB2", 'C', 12, 0, 0},
           {"TEL1", 'C', 12, 0, 0},
           {"FAX1", 'C', 12, 0, 0},
           {"ADDR1", 'C', 44, 0, 0},
           {"SEC1", 'C', 3, 0, 0},
           {"PNO", 'C', 8, 0, 0},
           {"TEL2", 'C', 12, 0, 0},
           {"FAX2", 'C', 12, 0, 0},
           {"ADDR2", 'C', 44, 0, 0},
           {"SEC2", 'C', 3, 0, 0},
           {"NOT_C", 'C', 30, 0, 0},
           customer ? FIELD4INFO{"SEC_C", 'C', 6, 0, 0} : kEnd,
           customer ? FIELD4INFO{"EMP_NO", 'C', 5, 0, 0} : kEnd,
           kEnd}};
}

// Order lines (CAS_MAST, ORD_MAST): the order's number, date and partner, the header fields
// repeated on every line, the line and its fulfilment; customer orders add the customer's own
// order reference.
constexpr std::array<FIELD4INFO, 23> orderLineFields(const char* no, const char* day,
                                                     const char* partner, bool customer) {
  return {{{no, 'C', 8, 0, 0},
           {day, 'C', 8, 0, 0},
           {partner, 'C', 4, 0, 0},
           {"WEI_NO", 'C', 3, 0, 0},
           {"ACC_YM", 'C', 5, 0, 0},
           {"THR_C", 'C', 1, 0, 0},
           {"TOT_SUM", 'N', 10, 0, 0},
           {"SEQ_NO", 'C', 2, 0, 0},
           {"MAT_NO", 'C', 18, 0, 0},
           {"AMOU", 'N', 6, 0, 0},
           {"PRICE", 'N', 7, 2, 0},
           {"UNIT_C", 'C', 1, 0, 0},
           {"MAT_NO1", 'C', 18, 0, 0},
           {"TRA_AMOU", 'N', 6, 0, 0},
           {"HAD_AMOU", 'N', 6, 0, 0},
           {"YET_AMOU", 'N', 6, 0, 0},
           {"OVR_AMOU", 'N', 6, 0, 0},
           {"END_C", 'C', 1, 0, 0},
           {"CHO_C", 'C', 1, 0, 0},
           {"OVR_C", 'C', 1, 0, 0},
           {"MST_DAY", 'C', 8, 0, 0},
           customer ? FIELD4INFO{"CUS_ORD", 'C', 18, 0, 0} : kEnd,
           kEnd}};
}

// Slip headers (OUT_MAST, OBK_MAST, INP_MAST, IBK_MAST): number, date, invoice, tax, partner,
// site, account month, product line, amount before tax, amount with tax, employee, remark.
constexpr std::array<FIELD4INFO, 13> slipFields(const char* no, const char* day,
                                                const char* partner, const char* withTax) {
  return {{{no, 'C', 8, 0, 0},
           {day, 'C', 8, 0, 0},
           {"FAR_NO", 'C', 10, 0, 0},
           {"TAX_SUM", 'N', 7, 0, 0},
           {partner, 'C', 4, 0, 0},
           {"WEI_NO", 'C', 3, 0, 0},
           {"ACC_YM", 'C', 5, 0, 0},
           {"THR_C", 'C', 1, 0, 0},
           {"TOT_SUM", 'N', 10, 0, 0},
           {withTax, 'N', 10, 0, 0},
           {"EMP_NO", 'C', 5, 0, 0},
           {"NOT_C", 'C', 30, 0, 0},
           kEnd}};
}

// Statements (INC_MAST, PAY_MAST): one row per payment line; the partner, the registration date
// and the statement number carry the side's names.
constexpr std::array<FIELD4INFO, 33> statementFields(const char* partner, const char* day,
                                                     const char* no) {
  return {{{partner, 'C', 4, 0, 0},
           {"END_YM", 'C', 5, 0, 0},
           {"THR_C", 'C', 1, 0, 0},
           {day, 'C', 8, 0, 0},
           {no, 'C', 8, 0, 0},
           {"THS_SAL", 'N', 8, 0, 0},
           {"LAS_YET", 'N', 8, 0, 0},
           {"LAS_OVR", 'N', 8, 0, 0},
           {"TOT_SAL", 'N', 8, 0, 0},
           {"THS_TAX", 'N', 8, 0, 0},
           {"ELS_TAX", 'N', 8, 0, 0},
           {"LAS_TAX", 'N', 8, 0, 0},
           {"TOT_TAX", 'N', 8, 0, 0},
           {"MST_SUM", 'N', 8, 0, 0},
           {"HAD_SUM", 'N', 8, 0, 0},
           {"YET_SUM", 'N', 8, 0, 0},
           {"OVR_SUM", 'N', 8, 0, 0},
           {"OFF_SUM", 'N', 8, 0, 0},
           {"SEQ_NO", 'C', 2, 0, 0},
           {"MY_C", 'C', 1, 0, 0},
           {"TCK_C", 'C', 1, 0, 0},
           {"TCK_NO", 'C', 10, 0, 0},
           {"TCK_DAY", 'C', 8, 0, 0},
           {"ACT_NO", 'C', 10, 0, 0},
           {"HUN_S", 'C', 16, 0, 0},
           {"SUM", 'N', 8, 0, 0},
           {"END_C", 'C', 1, 0, 0},
           {"IS_MON", 'C', 1, 0, 0},
           {"IO_WAY", 'C', 2, 0, 0},
           {"MIO_NO", 'C', 8, 0, 0},
           {"FAR_NO", 'C', 10, 0, 0},
           {"FAR_SUM", 'N', 8, 0, 0},
           kEnd}};
}

}  // namespace dbase
