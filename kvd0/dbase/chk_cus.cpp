// CUS_MAST: customers.
#include "dbase.h"
#include "field_sets.h"

namespace {

// Defines the customer table on the partnerFields set that suppliers share.
constexpr auto kFields = dbase::partnerFields("CUS_NO", true);

// CUS_NAME has NAME alone as its key; namesakes all stay in it with equal keys.
const TAG4INFO kTags[] = {
    {"CUS_MAST", "CUS_NO", kLive, 0, 0},
    {"CUS_NAME", "NAME", kLive, 0, 0},
    {"CUS_SECC", "SEC_C+CUS_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_cus = {"CUS_MAST", "Kvd\\dbase\\chk_cus", kFields.data(), kTags, nullptr};

int chk_cus(int mode, CodGeni* ctx) { return chk_table(def_cus, mode, ctx); }
