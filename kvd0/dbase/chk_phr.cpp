// PHR_MAST: standard phrases offered by remark and address fields.
#include "dbase.h"

namespace {

const FIELD4INFO kFields[] = {
    {"PHR_C", 'C', 1, 0, 0},
    {"PHR_SAY", 'C', 30, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"PHR_MAST", "PHR_C+PHR_SAY", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_phr = {"PHR_MAST", "Kvd\\dbase\\chk_phr", kFields, kTags, nullptr};

int chk_phr(int mode, CodGeni* ctx) { return chk_table(def_phr, mode, ctx); }
