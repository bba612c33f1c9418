// SUP_MAST: suppliers.
#include "dbase.h"

namespace {

const FIELD4INFO kFields[] = {
    {"SUP_NO", 'C', 4, 0, 0},
    {"NAME", 'C', 30, 0, 0},
    {"ALIAS", 'C', 8, 0, 0},
    {"BOSER", 'C', 8, 0, 0},
    {"BB1", 'C', 12, 0, 0},
    {"CNTER", 'C', 8, 0, 0},
    {"BB2", 'C', 12, 0, 0},
    {"TEL1", 'C', 12, 0, 0},
    {"FAX1", 'C', 12, 0, 0},
    {"ADDR1", 'C', 44, 0, 0},
    {"SEC1", 'C', 3, 0, 0},
    {"PNO", 'C', 8, 0, 0},
    {"TEL2", 'C', 12, 0, 0},
    {"FAX2", 'C', 12, 0, 0},
    {"ADDR2", 'C', 44, 0, 0},
    {"SEC2", 'C', 3, 0, 0},
    {"NOT_C", 'C', 30, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"SUP_MAST", "SUP_NO", kLive, 0, 0},
    {"SUP_NAME", "NAME+SUP_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_sup = {"SUP_MAST", "Kvd\\dbase\\chk_sup", kFields, kTags, nullptr};

int chk_sup(int mode, CodGeni* ctx) { return chk_table(def_sup, mode, ctx); }
