// CAS_MAST: customer-order lines (the order's header fields repeated on every line).
#include "dbase.h"
#include "field_sets.h"

namespace {

// Defines the customer-order table on orderLineFields, which supplier orders use too, so a change
// to that set alters both tables.
constexpr auto kFields = dbase::orderLineFields("CAS_NO", "CAS_DAY", "CUS_NO", true);

// r4uniqueContinue keeps one key per CAS_NO: an order of three lines has three keys in CAS_MAST
// and one in CAS_UNIQ.
const TAG4INFO kTags[] = {
    {"CAS_MAST", "CAS_NO+SEQ_NO", kLive, 0, 0},
    {"CAS_UNIQ", "CAS_NO", kLive, r4uniqueContinue, 0},
    {"CAS_MATS", "CAS_NO+MAT_NO1+SEQ_NO", kLive, 0, 0},
    {"CAS_CUSW", "END_C+CUS_NO+MST_DAY+CAS_NO+SEQ_NO", kLive, 0, r4descending},
    {"CAS_EMAT", "END_C+MAT_NO1+CAS_NO+SEQ_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_cas = {"CAS_MAST", "Kvd\\dbase\\chk_cas", kFields.data(), kTags, nullptr};

int chk_cas(int mode, CodGeni* ctx) { return chk_table(def_cas, mode, ctx); }
