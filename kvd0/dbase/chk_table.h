// One table definition: the constant description of a table of the data folder, and the one
// mechanism that makes the table exist with its production index (chk_table).
//
// Every definition function chk_<word> hands its TableDef to chk_table; nothing else differs
// between the 23 tables except the seeding hook of the parameter table.
#pragma once

#include "platform/xbase/d4all.h"

class CodGeni;

struct TableDef {
  const char* name;           // table name, also alias, default tag and file stem: "MIO_MAST"
  const char* source;         // source name reported with internal errors: "Kvd\dbase\chk_mio"
  const FIELD4INFO* fields;   // ends with a null name
  const TAG4INFO* tags;       // ends with a null name; the first tag bears the table's name
  // Run on the open exclusive table right after its missing index was rebuilt (never on a table
  // created new); nullptr for tables that seed nothing. Returns 0, or -1 on failure.
  int (*afterReindex)(Data4* d4, const TableDef& def);
};

// The filter of every tag: records marked deleted are in no tag.
inline constexpr const char* kLive = ".NOT. DELETED()";

// Mode 0 (and any mode but 1): create a missing table with its index, rebuild a missing index,
// and leave the table closed. Mode 1: the same, then leave the table open exclusively as the
// context's current table. 0, or -1 when the table or its index cannot be made or opened.
int chk_table(const TableDef& def, int mode, CodGeni* ctx);
