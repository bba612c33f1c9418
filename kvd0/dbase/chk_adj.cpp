// ADJ_MAST: stock-adjustment headers.
#include "dbase.h"

namespace {

// Describes the adjustment header table as constant data, which chk_table reads when it must
// create the file or its index; a row with a null name ends each list.
const FIELD4INFO kFields[] = {
    {"ADJ_NO", 'C', 8, 0, 0},
    {"ADJ_DAY", 'C', 8, 0, 0},
    {"ADJ_C", 'C', 1, 0, 0},
    {"NOT_C", 'C', 30, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"ADJ_MAST", "ADJ_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_adj = {"ADJ_MAST", "Kvd\\dbase\\chk_adj", kFields, kTags, nullptr};

int chk_adj(int mode, CodGeni* ctx) { return chk_table(def_adj, mode, ctx); }
