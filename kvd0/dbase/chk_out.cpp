// OUT_MAST: sales-slip headers.
#include "dbase.h"
#include "field_sets.h"

namespace {

// Defines the sales-slip header table on slipFields.
constexpr auto kFields = dbase::slipFields("OUT_NO", "OUT_DAY", "CUS_NO", "INC_SUM");

// OUT_TDAY leaves out OUT_NO, so slips of one THR_C and day share a key, which gives them no
// number order.
const TAG4INFO kTags[] = {
    {"OUT_MAST", "OUT_NO", kLive, 0, 0},
    {"OUT_TONO", "THR_C+OUT_NO", kLive, 0, 0},
    {"OUT_TDAY", "THR_C+OUT_DAY", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_out = {"OUT_MAST", "Kvd\\dbase\\chk_out", kFields.data(), kTags, nullptr};

int chk_out(int mode, CodGeni* ctx) { return chk_table(def_out, mode, ctx); }
