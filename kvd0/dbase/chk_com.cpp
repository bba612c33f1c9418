// COM_MAST: common codes under which a product is entered on documents.
#include "dbase.h"

namespace {

const FIELD4INFO kFields[] = {
    {"COM_NO", 'C', 18, 0, 0},
    {"MAT_NO", 'C', 18, 0, 0},
    {"IS_ASM", 'C', 1, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"COM_MAST", "COM_NO+MAT_NO", kLive, 0, 0},
    {"COM_MATC", "MAT_NO+COM_NO", kLive, 0, 0},
    {"COM_IASM", "IS_ASM+COM_NO+MAT_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_com = {"COM_MAST", "Kvd\\dbase\\chk_com", kFields, kTags, nullptr};

int chk_com(int mode, CodGeni* ctx) { return chk_table(def_com, mode, ctx); }
