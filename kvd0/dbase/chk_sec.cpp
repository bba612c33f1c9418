// SEC_MAST: sales areas.
#include "dbase.h"

namespace {

// Describes the sales-area table for chk_table; its key field SEC_C also leads the CUS_SECC tag,
// which groups customers by area.
const FIELD4INFO kFields[] = {
    {"SEC_C", 'C', 6, 0, 0},
    {"NOT_C", 'C', 30, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"SEC_MAST", "SEC_C", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_sec = {"SEC_MAST", "Kvd\\dbase\\chk_sec", kFields, kTags, nullptr};

int chk_sec(int mode, CodGeni* ctx) { return chk_table(def_sec, mode, ctx); }
