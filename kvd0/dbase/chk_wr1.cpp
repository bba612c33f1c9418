// WR1_MAST: work-order lines (kept by the extension program).
#include "dbase.h"

namespace {

// PRICE is 9 characters wide with the point and two decimals counted in, so 999999.99 is the
// largest value that fits.
const FIELD4INFO kFields[] = {
    {"WRK_NO", 'C', 11, 0, 0},
    {"SEQ_NO", 'C', 2, 0, 0},
    {"MAT_NO", 'C', 18, 0, 0},
    {"MAT_NO1", 'C', 18, 0, 0},
    {"PRICE", 'N', 9, 2, 0},
    {"AMOU", 'N', 6, 0, 0},
    {"TOT_SUM", 'N', 7, 0, 0},
    {"WRK_DAY", 'C', 8, 0, 0},
    {"EMP_NO", 'C', 5, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

// WR1_EMPW lists an employee's lines by day; its key is 5+8+11+2 = 26 characters.
const TAG4INFO kTags[] = {
    {"WR1_MAST", "WRK_NO+SEQ_NO", kLive, 0, 0},
    {"WR1_EMPW", "EMP_NO+WRK_DAY+WRK_NO+SEQ_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_wr1 = {"WR1_MAST", "Kvd\\dbase\\chk_wr1", kFields, kTags, nullptr};

int chk_wr1(int mode, CodGeni* ctx) { return chk_table(def_wr1, mode, ctx); }
