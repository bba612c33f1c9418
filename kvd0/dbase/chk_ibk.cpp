// IBK_MAST: purchase-return headers.
#include "dbase.h"

namespace {

const FIELD4INFO kFields[] = {
    {"IBK_NO", 'C', 8, 0, 0},
    {"IBK_DAY", 'C', 8, 0, 0},
    {"FAR_NO", 'C', 10, 0, 0},
    {"TAX_SUM", 'N', 7, 0, 0},
    {"SUP_NO", 'C', 4, 0, 0},
    {"WEI_NO", 'C', 3, 0, 0},
    {"ACC_YM", 'C', 5, 0, 0},
    {"THR_C", 'C', 1, 0, 0},
    {"TOT_SUM", 'N', 10, 0, 0},
    {"PAY_SUM", 'N', 10, 0, 0},
    {"EMP_NO", 'C', 5, 0, 0},
    {"NOT_C", 'C', 30, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"IBK_MAST", "IBK_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_ibk = {"IBK_MAST", "Kvd\\dbase\\chk_ibk", kFields, kTags, nullptr};

int chk_ibk(int mode, CodGeni* ctx) { return chk_table(def_ibk, mode, ctx); }
