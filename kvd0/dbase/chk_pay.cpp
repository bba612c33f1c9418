// PAY_MAST: payable statements and payments, one row per payment line (the statement's fields repeated on every row).
#include "dbase.h"

namespace {

const FIELD4INFO kFields[] = {
    {"SUP_NO", 'C', 4, 0, 0},
    {"END_YM", 'C', 5, 0, 0},
    {"THR_C", 'C', 1, 0, 0},
    {"PAY_DAY", 'C', 8, 0, 0},
    {"PAY_NO", 'C', 8, 0, 0},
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
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"PAY_MAST", "SUP_NO+END_YM+THR_C+PAY_NO+SEQ_NO", kLive, 0, 0},
    {"PAY_UNIQ", "SUP_NO+END_YM+THR_C+PAY_NO", kLive, r4uniqueContinue, 0},
    {"PAY_ICNO", "PAY_NO+SEQ_NO", kLive, 0, 0},
    {"PAY_CISQ", "SUP_NO+END_YM+THR_C+IS_MON", kLive, r4uniqueContinue, 0},
    {"PAY_ENDC", "THR_C+END_C+SUP_NO+END_YM+PAY_NO", kLive, r4uniqueContinue, 0},
    {"PAY_THRC", "THR_C+SUP_NO+END_YM+PAY_NO", kLive, r4uniqueContinue, 0},
    {"PAY_DAYI", "PAY_DAY+PAY_NO+SEQ_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_pay = {"PAY_MAST", "Kvd\\dbase\\chk_pay", kFields, kTags, nullptr};

int chk_pay(int mode, CodGeni* ctx) { return chk_table(def_pay, mode, ctx); }
