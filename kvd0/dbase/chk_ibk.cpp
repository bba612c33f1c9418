// IBK_MAST: purchase-return headers.
#include "dbase.h"
#include "field_sets.h"

namespace {

// Defines the purchase-return header table on slipFields with the partner and sum names of
// INP_MAST, so the two differ only in their number and day names.
constexpr auto kFields = dbase::slipFields("IBK_NO", "IBK_DAY", "SUP_NO", "PAY_SUM");

const TAG4INFO kTags[] = {
    {"IBK_MAST", "IBK_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_ibk = {"IBK_MAST", "Kvd\\dbase\\chk_ibk", kFields.data(), kTags, nullptr};

int chk_ibk(int mode, CodGeni* ctx) { return chk_table(def_ibk, mode, ctx); }
