// INP_MAST: purchase-slip headers.
#include "dbase.h"
#include "field_sets.h"

namespace {

// Defines the purchase-slip header table on slipFields, which sales slips and both kinds of return
// use too, so a change to that set alters four tables.
constexpr auto kFields = dbase::slipFields("INP_NO", "INP_DAY", "SUP_NO", "PAY_SUM");

const TAG4INFO kTags[] = {
    {"INP_MAST", "INP_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_inp = {"INP_MAST", "Kvd\\dbase\\chk_inp", kFields.data(), kTags, nullptr};

int chk_inp(int mode, CodGeni* ctx) { return chk_table(def_inp, mode, ctx); }
