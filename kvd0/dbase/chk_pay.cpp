// PAY_MAST: payable statements and payments, one row per payment line (the statement's fields repeated on every row).
#include "dbase.h"
#include "field_sets.h"

namespace {

constexpr auto kFields = dbase::statementFields("SUP_NO", "PAY_DAY", "PAY_NO");

const TAG4INFO kTags[] = {
    {"PAY_MAST", "SUP_NO+END_YM+THR_C+PAY_NO+SEQ_NO", kLive, 0, 0},
    {"PAY_UNIQ", "SUP_NO+END_YM+THR_C+PAY_NO", kLive, r4uniqueContinue, 0},
    {"PAY_ICNO", "PAY_NO+SEQ_NO", kLive, 0, 0},
    {"PAY_CISQ", "SUP_NO+END_YM+THR_C+IS_MON", kLive, r4uniqueContinue, 0},
    {"PAY_ENDC", "THR_C+END_C+SUP_NO+END_YM+PAY_NO", kLive, r4uniqueContinue, 0},
    {"PAY_THRC", "THR_C+SUP_NO+END_YM+PAY_NO", kLive, r4uniqueContinue, 0},
    {"PAY_DAYI", "PAY_DAY+PAY_NO+SEQ_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_pay = {"PAY_MAST", "Kvd\\dbase\\chk_pay", kFields.data(), kTags, nullptr};

int chk_pay(int mode, CodGeni* ctx) { return chk_table(def_pay, mode, ctx); }
