// OBK_MAST: sales-return headers.
#include "dbase.h"
#include "field_sets.h"

namespace {

// Defines the sales-return header table on slipFields, naming the partner CUS_NO and the sum
// INC_SUM as OUT_MAST does.
constexpr auto kFields = dbase::slipFields("OBK_NO", "OBK_DAY", "CUS_NO", "INC_SUM");

const TAG4INFO kTags[] = {
    {"OBK_MAST", "OBK_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_obk = {"OBK_MAST", "Kvd\\dbase\\chk_obk", kFields.data(), kTags, nullptr};

int chk_obk(int mode, CodGeni* ctx) { return chk_table(def_obk, mode, ctx); }
