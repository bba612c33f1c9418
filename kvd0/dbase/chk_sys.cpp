// SYS_MAST: the system parameters: one record, SEQ_NO "01".
#include "dbase.h"

#include "P0mov.h"
#include "P0order.h"

namespace {

const FIELD4INFO kFields[] = {
    {"SEQ_NO", 'C', 2, 0, 0},
    {"OUT_PRT", 'C', 1, 0, 0},
    {"OBK_PRT", 'C', 1, 0, 0},
    {"INP_PRT", 'C', 1, 0, 0},
    {"IBK_PRT", 'C', 1, 0, 0},
    {"OUT_ORD", 'C', 1, 0, 0},
    {"INP_ORD", 'C', 1, 0, 0},
    {"IS_SUIT", 'C', 1, 0, 0},
    {"OUT_SAY1", 'C', 34, 0, 0},
    {"OUT_SAY2", 'C', 34, 0, 0},
    {"OUT_SAY3", 'C', 34, 0, 0},
    {"OUT_SAY4", 'C', 34, 0, 0},
    {"OUT_SAY5", 'C', 34, 0, 0},
    {"OUT_SAY6", 'C', 34, 0, 0},
    {"MON_TAX1", 'C', 1, 0, 0},
    {"NGET_LAS", 'C', 1, 0, 0},
    {"BAK_PATH", 'C', 30, 0, 0},
    {"ELS_VER", 'C', 5, 0, 0},
    {"TRACE_STR", 'C', 10, 0, 0},
    {"CUS_STR", 'C', 8, 0, 0},
    {"IS_RO", 'C', 1, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"SYS_MAST", "SEQ_NO", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

// Record "01" as the system starts with it: print sales slips on saving, orders on both slip
// sides, plain-paper slips; every other field blank.
const struct {
  const char* field;
  const char* value;
} kSeed[] = {
    {"SEQ_NO", "01"}, {"OUT_PRT", "Y"}, {"OBK_PRT", "N"}, {"INP_PRT", "N"},
    {"IBK_PRT", "N"}, {"OUT_ORD", "Y"}, {"INP_ORD", "Y"}, {"IS_SUIT", "N"},
};

// After the parameter table's index had to be rebuilt: add record "01" when it is missing.
int sys_seed_01(Data4* d4, const TableDef& def) {
  order1(d4, def.name);
  if (seek1(d4, "01", def.source, __LINE__) == 0) return 0;
  if (d4appendStart(d4, 0) != 0) return -1;
  d4blank(d4);
  for (const auto& s : kSeed) f4assign(d4field(d4, s.field), s.value);
  return d4append(d4) == 0 ? 0 : -1;
}

}  // namespace

const TableDef def_sys = {"SYS_MAST", "Kvd\\dbase\\chk_sys", kFields, kTags, sys_seed_01};

int chk_sys(int mode, CodGeni* ctx) { return chk_table(def_sys, mode, ctx); }
