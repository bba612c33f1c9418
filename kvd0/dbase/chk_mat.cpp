// MAT_MAST: products.
#include "dbase.h"

namespace {

// Describes the product table; chk_table reads the field list only when the data file is missing,
// so a width changed here does not reach existing files. Numeric widths include sign and point:
// PRICE1 at 9,2 holds at most 999999.99, and CUR_AMOU at 6,0 goes down to -99999.
const FIELD4INFO kFields[] = {
    {"MAT_NO", 'C', 18, 0, 0},
    {"MAT_NAME", 'C', 16, 0, 0},
    {"MAT_DES1", 'C', 16, 0, 0},
    {"MAT_DES2", 'C', 16, 0, 0},
    {"UNIT", 'C', 4, 0, 0},
    {"PRICE1", 'N', 9, 2, 0},
    {"PRICE2", 'N', 9, 2, 0},
    {"CUR_AMOU", 'N', 6, 0, 0},
    {"CHK_DAY", 'C', 8, 0, 0},
    {"HIG_AMOU", 'N', 6, 0, 0},
    {"OUT_DAY", 'C', 8, 0, 0},
    {"UPD_DAY", 'C', 8, 0, 0},
    {"OLD_AMOU", 'N', 6, 0, 0},
    {"IS_ASM", 'C', 1, 0, 0},
    {"IS_STK", 'C', 1, 0, 0},
    {"UNIT_COST", 'N', 9, 2, 0},
    {"BEG_AMOU", 'N', 9, 2, 0},
    {"BEG_SUM", 'N', 11, 2, 0},
    {"SAF_AMOU", 'N', 6, 0, 0},
    {"UNIT1", 'C', 4, 0, 0},
    {"TRA_AMOU", 'N', 6, 0, 0},
    {"SORT_C", 'C', 4, 0, 0},
    {"INP_DAY", 'C', 8, 0, 0},
    {"PRICE3", 'N', 9, 2, 0},
    {nullptr, 0, 0, 0, 0},
};

// MAT_NO closes the name and sort keys, so products with equal MAT_NAME or SORT_C come in number
// order.
const TAG4INFO kTags[] = {
    {"MAT_MAST", "MAT_NO", kLive, 0, 0},
    {"MAT_NAME", "MAT_NAME+MAT_NO", kLive, 0, 0},
    {"MAT_SORT", "SORT_C+MAT_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_mat = {"MAT_MAST", "Kvd\\dbase\\chk_mat", kFields, kTags, nullptr};

int chk_mat(int mode, CodGeni* ctx) { return chk_table(def_mat, mode, ctx); }
