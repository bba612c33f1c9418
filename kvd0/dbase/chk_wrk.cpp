// WRK_MAST: work-order headers (kept by the extension program).
#include "dbase.h"

namespace {

const FIELD4INFO kFields[] = {
    {"WRK_NO", 'C', 11, 0, 0},
    {"WRK_DAY", 'C', 8, 0, 0},
    {"EMP_NO", 'C', 5, 0, 0},
    {"WRK_SUM", 'N', 7, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

// WRK_NO has the same width of 11 as in WR1_MAST, so a header's key is also the leading part of
// its lines' keys in tag WR1_MAST.
const TAG4INFO kTags[] = {
    {"WRK_MAST", "WRK_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_wrk = {"WRK_MAST", "Kvd\\dbase\\chk_wrk", kFields, kTags, nullptr};

int chk_wrk(int mode, CodGeni* ctx) { return chk_table(def_wrk, mode, ctx); }
