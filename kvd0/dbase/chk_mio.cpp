// MIO_MAST: movement lines of every document that moves goods; also the stock ledger.
#include "dbase.h"

namespace {

// Describes the one table that holds the goods lines of all document kinds, with IO_C and WAY_C
// leading the document key, and the running figures on the same rows. The order of fields in a tag
// decides the order in which a walk along it meets the lines, so changing a key changes such
// walks. AMOU is in the line's own unit: 3 with UNIT_C "2" and TRA_AMOU 12 makes 36 in
// baseUnits().
const FIELD4INFO kFields[] = {
    {"IO_C", 'C', 1, 0, 0},
    {"WAY_C", 'C', 1, 0, 0},
    {"MIO_NO", 'C', 8, 0, 0},
    {"MIO_DAY", 'C', 8, 0, 0},
    {"CUS_NO", 'C', 4, 0, 0},
    {"ORD_NO", 'C', 8, 0, 0},
    {"MAT_NO", 'C', 18, 0, 0},
    {"MAT_NO1", 'C', 18, 0, 0},
    {"AMOU", 'N', 6, 0, 0},
    {"TRA_AMOU", 'N', 6, 0, 0},
    {"SEQ_NO", 'C', 2, 0, 0},
    {"IS_ADJ", 'C', 1, 0, 0},
    {"SEQ_NO1", 'C', 2, 0, 0},
    {"ACC_YM", 'C', 5, 0, 0},
    {"THR_C", 'C', 1, 0, 0},
    {"WEI_NO", 'C', 3, 0, 0},
    {"UNIT_C", 'C', 1, 0, 0},
    {"INC_NO", 'C', 8, 0, 0},
    {"IS_CUS", 'C', 1, 0, 0},
    {"PRICE", 'N', 10, 2, 0},
    {"MIO_SUM", 'N', 12, 2, 0},
    {"CUM_SUM", 'N', 12, 2, 0},
    {"CUM_AMOU01", 'N', 12, 2, 0},
    {"CUM_AMOU02", 'N', 12, 2, 0},
    {"CUM_AMOU03", 'N', 12, 2, 0},
    {"CUM_AMOU04", 'N', 12, 2, 0},
    {"CUM_AMOU05", 'N', 12, 2, 0},
    {"CUM_AMOU06", 'N', 12, 2, 0},
    {"CUM_AMOU07", 'N', 12, 2, 0},
    {"CUM_AMOU08", 'N', 12, 2, 0},
    {"CUM_AMOU09", 'N', 12, 2, 0},
    {"CUM_AMOU10", 'N', 12, 2, 0},
    {"CUM_AMOU11", 'N', 12, 2, 0},
    {"CUM_AMOU12", 'N', 12, 2, 0},
    {"CUM_AMOU", 'N', 12, 2, 0},
    {"CAL_C", 'C', 1, 0, 0},
    {"SUM", 'N', 8, 1, 0},
    {nullptr, 0, 0, 0, 0},
};

// Key parts are fixed-width text, so a seek on the leading parts finds a group: the 1+1+8 bytes of
// IO_C+WAY_C+MIO_NO reach a document in MIO_MAST, and two more name its line. MIO_UNIQ and
// MIO_INCQ keep one key per group, so a walk along them passes over the group's other lines.
// MIO_CUSD descends, so the highest MIO_DAY for a customer, product and unit comes first.
const TAG4INFO kTags[] = {
    {"MIO_MAST", "IO_C+WAY_C+MIO_NO+SEQ_NO", kLive, 0, 0},
    {"MIO_UNIQ", "IO_C+WAY_C+MIO_NO", kLive, r4uniqueContinue, 0},
    {"MIO_DAYM", "IO_C+WAY_C+MIO_DAY+MIO_NO+SEQ_NO", kLive, 0, 0},
    {"MIO_MATD", "MAT_NO1+MIO_DAY", kLive, 0, 0},
    {"MIO_MATI", "MAT_NO1+MIO_DAY+IO_C+WAY_C", kLive, 0, 0},
    {"MIO_CALD", "CAL_C+MAT_NO1+MIO_DAY", kLive, 0, 0},
    {"MIO_CUSM", "IS_CUS+IO_C+WAY_C+CUS_NO+MAT_NO1+MIO_NO+SEQ_NO", kLive, 0, 0},
    {"MIO_ORDM", "IO_C+WAY_C+ORD_NO+MAT_NO1+MIO_NO+SEQ_NO", kLive, 0, 0},
    {"MIO_INCQ", "IS_CUS+INC_NO+IO_C+WAY_C+MIO_NO", kLive, r4uniqueContinue, 0},
    {"MIO_CINC", "IS_CUS+CUS_NO+ACC_YM+THR_C+INC_NO+IO_C+WAY_C+SEQ_NO", kLive, 0, 0},
    {"MIO_INCN", "IS_CUS+INC_NO+THR_C+ACC_YM+IO_C+WAY_C+MIO_NO", kLive, 0, 0},
    {"MIO_CUST", "IS_CUS+CUS_NO+THR_C+INC_NO+ACC_YM+IO_C+WAY_C+MIO_NO", kLive, 0, 0},
    {"MIO_CUSD", "IS_CUS+IO_C+WAY_C+CUS_NO+MAT_NO1+UNIT_C+MIO_DAY+MIO_NO+SEQ_NO", kLive, 0, r4descending},
    {"MIO_IADJ", "IS_ADJ+MIO_NO+SEQ_NO", kLive, 0, 0},
    {"MIO_CUSI", "IS_CUS+CUS_NO+IO_C+WAY_C+MIO_DAY+MIO_NO+SEQ_NO", kLive, 0, 0},
    {"MIO_CUMD", "IS_CUS+IO_C+WAY_C+CUS_NO+MAT_NO1+MIO_DAY", kLive, 0, 0},
    {"MIO_CUMY", "IS_CUS+CUS_NO+MAT_NO1+MIO_DAY", kLive, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

// There is no seeding hook: an index rebuild leaves the running figures as the records hold them.
const TableDef def_mio = {"MIO_MAST", "Kvd\\dbase\\chk_mio", kFields, kTags, nullptr};

int chk_mio(int mode, CodGeni* ctx) { return chk_table(def_mio, mode, ctx); }
