// EMP_MAST: employees.
#include "dbase.h"

namespace {

// Describes the employee table for chk_table; the field widths add up to 205 bytes, which with the
// deletion mark makes a record of 206.
const FIELD4INFO kFields[] = {
    {"EMP_NO", 'C', 5, 0, 0},
    {"EMP_NA", 'C', 8, 0, 0},
    {"SEX_C", 'C', 1, 0, 0},
    {"BIR_DAY", 'C', 8, 0, 0},
    {"PID", 'C', 10, 0, 0},
    {"SEC_NO", 'C', 3, 0, 0},
    {"ADDR1", 'C', 44, 0, 0},
    {"TEL1", 'C', 12, 0, 0},
    {"BBC1", 'C', 12, 0, 0},
    {"CNTER", 'C', 10, 0, 0},
    {"TEL2", 'C', 12, 0, 0},
    {"TIT_SAY", 'C', 8, 0, 0},
    {"JOB_DAY", 'C', 8, 0, 0},
    {"EXP_DAY", 'C', 8, 0, 0},
    {"E_YEAR", 'C', 2, 0, 0},
    {"E_MON", 'C', 2, 0, 0},
    {"E_DAY", 'C', 2, 0, 0},
    {"BNK_AC", 'C', 20, 0, 0},
    {"NOT_C", 'C', 30, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

// EMP_NO is the only key, so finding an employee by name or by another field means reading through
// the records.
const TAG4INFO kTags[] = {
    {"EMP_MAST", "EMP_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const TableDef def_emp = {"EMP_MAST", "Kvd\\dbase\\chk_emp", kFields, kTags, nullptr};

int chk_emp(int mode, CodGeni* ctx) { return chk_table(def_emp, mode, ctx); }
