// SUP_MAST: suppliers.
#include "dbase.h"
#include "field_sets.h"

namespace {

// Defines the supplier table on partnerFields with the flag false, where customers pass true.
constexpr auto kFields = dbase::partnerFields("SUP_NO", false);

// SUP_NO in SUP_NAME puts suppliers of equal name in number order.
const TAG4INFO kTags[] = {
    {"SUP_MAST", "SUP_NO", kLive, 0, 0},
    {"SUP_NAME", "NAME+SUP_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_sup = {"SUP_MAST", "Kvd\\dbase\\chk_sup", kFields.data(), kTags, nullptr};

int chk_sup(int mode, CodGeni* ctx) { return chk_table(def_sup, mode, ctx); }
