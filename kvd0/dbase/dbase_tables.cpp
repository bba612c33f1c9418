// The one register of all table definitions (maintenance jobs and tests walk it).
#include "dbase.h"

// The array takes its length from kDbaseTables, so a new table needs both a row here and a higher
// count. A row too many fails to compile, but a row too few leaves null pointers at the end.
const DbaseEntry dbase_tables[kDbaseTables] = {
    {"adj", chk_adj, &def_adj}, {"asm", chk_asm, &def_asm}, {"aut", chk_aut, &def_aut},
    {"cas", chk_cas, &def_cas}, {"com", chk_com, &def_com}, {"cus", chk_cus, &def_cus},
    {"emp", chk_emp, &def_emp}, {"ibk", chk_ibk, &def_ibk}, {"inc", chk_inc, &def_inc},
    {"inp", chk_inp, &def_inp}, {"mat", chk_mat, &def_mat}, {"mio", chk_mio, &def_mio},
    {"obk", chk_obk, &def_obk}, {"ord", chk_ord, &def_ord}, {"out", chk_out, &def_out},
    {"pay", chk_pay, &def_pay}, {"phr", chk_phr, &def_phr}, {"sec", chk_sec, &def_sec},
    {"sup", chk_sup, &def_sup}, {"sys", chk_sys, &def_sys}, {"wei", chk_wei, &def_wei},
    {"wr1", chk_wr1, &def_wr1}, {"wrk", chk_wrk, &def_wrk},
};
