// INC_MAST: receivable statements and receipts, one row per payment line (the statement's fields repeated on every row).
#include "dbase.h"
#include "field_sets.h"

namespace {

constexpr auto kFields = dbase::statementFields("CUS_NO", "INC_DAY", "INC_NO");

const TAG4INFO kTags[] = {
    {"INC_MAST", "CUS_NO+END_YM+THR_C+INC_NO+SEQ_NO", kLive, 0, 0},
    {"INC_UNIQ", "CUS_NO+END_YM+THR_C+INC_NO", kLive, r4uniqueContinue, 0},
    {"INC_ICNO", "INC_NO+SEQ_NO", kLive, 0, 0},
    {"INC_CISQ", "CUS_NO+END_YM+THR_C+IS_MON", kLive, r4uniqueContinue, 0},
    {"INC_ENDC", "THR_C+END_C+CUS_NO+END_YM+INC_NO", kLive, r4uniqueContinue, 0},
    {"INC_THRC", "THR_C+CUS_NO+END_YM+INC_NO", kLive, r4uniqueContinue, 0},
    {"INC_DAYI", "INC_DAY+INC_NO+SEQ_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_inc = {"INC_MAST", "Kvd\\dbase\\chk_inc", kFields.data(), kTags, nullptr};

int chk_inc(int mode, CodGeni* ctx) { return chk_table(def_inc, mode, ctx); }
