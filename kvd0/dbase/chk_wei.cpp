// WEI_MAST: delivery sites of customers and suppliers (satellite customers).
#include "dbase.h"

namespace {

const FIELD4INFO kFields[] = {
    {"CUS_NO", 'C', 4, 0, 0},
    {"WEI_NO", 'C', 3, 0, 0},
    {"WEI_NA", 'C', 8, 0, 0},
    {"TEL_NO", 'C', 10, 0, 0},
    {"GOD_ADDR", 'C', 36, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

// CUS_NO (4) and WEI_NO (3) join into a 7-character default key, so a shorter code must keep its
// blanks to match. WEI_NAME appends both codes, which orders equal names by customer and site.
const TAG4INFO kTags[] = {
    {"WEI_MAST", "CUS_NO+WEI_NO", kLive, 0, 0},
    {"WEI_NAME", "WEI_NA+CUS_NO+WEI_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_wei = {"WEI_MAST", "Kvd\\dbase\\chk_wei", kFields, kTags, nullptr};

int chk_wei(int mode, CodGeni* ctx) { return chk_table(def_wei, mode, ctx); }
