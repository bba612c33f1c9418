// ORD_MAST: supplier-order lines (the order's header fields repeated on every line).
#include "dbase.h"
#include "field_sets.h"

namespace {

// Defines the supplier-order table on orderLineFields, as the counterpart of CAS_MAST, with the
// last argument false where that table passes true.
constexpr auto kFields = dbase::orderLineFields("ORD_NO", "ORD_DAY", "SUP_NO", false);

// ORD_CUSW descends over its whole key, so END_C and SUP_NO run backwards too, not only MST_DAY.
const TAG4INFO kTags[] = {
    {"ORD_MAST", "ORD_NO+SEQ_NO", kLive, 0, 0},
    {"ORD_UNIQ", "ORD_NO", kLive, r4uniqueContinue, 0},
    {"ORD_MATS", "ORD_NO+MAT_NO1+SEQ_NO", kLive, 0, 0},
    {"ORD_CUSW", "END_C+SUP_NO+MST_DAY+ORD_NO+SEQ_NO", kLive, 0, r4descending},
    {"ORD_EMAT", "END_C+MAT_NO1+ORD_NO+SEQ_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_ord = {"ORD_MAST", "Kvd\\dbase\\chk_ord", kFields.data(), kTags, nullptr};

int chk_ord(int mode, CodGeni* ctx) { return chk_table(def_ord, mode, ctx); }
