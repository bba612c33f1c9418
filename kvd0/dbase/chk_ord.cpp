// ORD_MAST: supplier-order lines (the order's header fields repeated on every line).
#include "dbase.h"

namespace {

const FIELD4INFO kFields[] = {
    {"ORD_NO", 'C', 8, 0, 0},
    {"ORD_DAY", 'C', 8, 0, 0},
    {"SUP_NO", 'C', 4, 0, 0},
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
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"ORD_MAST", "ORD_NO+SEQ_NO", kLive, 0, 0},
    {"ORD_UNIQ", "ORD_NO", kLive, r4uniqueContinue, 0},
    {"ORD_MATS", "ORD_NO+MAT_NO1+SEQ_NO", kLive, 0, 0},
    {"ORD_CUSW", "END_C+SUP_NO+MST_DAY+ORD_NO+SEQ_NO", kLive, 0, r4descending},
    {"ORD_EMAT", "END_C+MAT_NO1+ORD_NO+SEQ_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_ord = {"ORD_MAST", "Kvd\\dbase\\chk_ord", kFields, kTags, nullptr};

int chk_ord(int mode, CodGeni* ctx) { return chk_table(def_ord, mode, ctx); }
