// AUT_MAST: day counters of document numbering, one row per document kind and day.
#include "dbase.h"

namespace {

const FIELD4INFO kFields[] = {
    {"AUT_NO", 'C', 3, 0, 0},
    {"AUT_DAY", 'C', 8, 0, 0},
    {"SEQ_NO", 'N', 5, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"AUT_MAST", "AUT_NO+AUT_DAY", kLive, 0, r4descending},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_aut = {"AUT_MAST", "Kvd\\dbase\\chk_aut", kFields, kTags, nullptr};

int chk_aut(int mode, CodGeni* ctx) { return chk_table(def_aut, mode, ctx); }
