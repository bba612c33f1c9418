// CAS_MAST: customer-order lines (the order's header fields repeated on every line).
#include "dbase.h"

namespace {

const FIELD4INFO kFields[] = {
    {"CAS_NO", 'C', 8, 0, 0},
    {"CAS_DAY", 'C', 8, 0, 0},
    {"CUS_NO", 'C', 4, 0, 0},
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
    {"CUS_ORD", 'C', 18, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"CAS_MAST", "CAS_NO+SEQ_NO", kLive, 0, 0},
    {"CAS_UNIQ", "CAS_NO", kLive, r4uniqueContinue, 0},
    {"CAS_MATS", "CAS_NO+MAT_NO1+SEQ_NO", kLive, 0, 0},
    {"CAS_CUSW", "END_C+CUS_NO+MST_DAY+CAS_NO+SEQ_NO", kLive, 0, r4descending},
    {"CAS_EMAT", "END_C+MAT_NO1+CAS_NO+SEQ_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_cas = {"CAS_MAST", "Kvd\\dbase\\chk_cas", kFields, kTags, nullptr};

int chk_cas(int mode, CodGeni* ctx) { return chk_table(def_cas, mode, ctx); }
