// ASM_MAST: recipes of assembled products, one row per component.
#include "dbase.h"

namespace {

// Describes the recipe table as constant data from which chk_table creates a missing file or
// index.
const FIELD4INFO kFields[] = {
    {"MAD_NO", 'C', 18, 0, 0},
    {"SEQ_NO", 'C', 2, 0, 0},
    {"MAT_NO", 'C', 18, 0, 0},
    {"UNIT_C", 'C', 1, 0, 0},
    {"AMOU", 'N', 6, 0, 0},
    {"MAT_NO1", 'C', 18, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

// SEQ_NO is text, so the components of one MAD_NO sort by bytes: "10" comes before "2 ", while
// "02" comes before "10".
const TAG4INFO kTags[] = {
    {"ASM_MAST", "MAD_NO+SEQ_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_asm = {"ASM_MAST", "Kvd\\dbase\\chk_asm", kFields, kTags, nullptr};

int chk_asm(int mode, CodGeni* ctx) { return chk_table(def_asm, mode, ctx); }
