// Marking the stock ledger after a movement line was removed.
#include "delmio00.h"

#include <string>

#include "amount.h"
#include "P0cdate.h"

namespace {
const char kSrc[] = "Kvd\\delmio00";
}

DelMio00::DelMio00() {
  cus_no[0] = 0;
  copyPadded(mat_no, "", 18);
  mio_day[0] = 0;
}

void DelMio00::assignCusNo(const char* cusNo) { copyCut(cus_no, cusNo, 4); }
void DelMio00::assignMatNo(const char* matNo1) { copyPadded(mat_no, matNo1, 18); }
void DelMio00::assignMioDay(const char* rocDay) { copyCut(mio_day, rocDay, 8); }

void DelMio00::process() {
  saveData();
  Cdate date;
  date.cAssign(mio_day, 0, 0);
  const std::string day(date.str(), 8);
  const std::string key = mat_no + day;

  select2("MIO_MAST", kSrc, __LINE__);
  order("MIO_MATD");
  Data4* mio = cur_data;
  Field4* mat = d4field(mio, "MAT_NO1");
  auto isProduct = [&] { return !d4eof(mio) && !d4bof(mio) && fieldIs(mat, mat_no); };

  bool mark = false;
  const int found = seek2(key.c_str(), kSrc, __LINE__);
  if (found == 0) {
    mark = true;  // the product's first line left on that day
  } else {
    skip2(-1, kSrc, __LINE__);
    mark = isProduct() && fieldStarts(d4field(mio, "MIO_DAY"), day.substr(0, 4));
    if (!mark && found == 2) {
      // Nothing earlier in that year: the product's next line carries the gap instead, so the
      // later lines do not keep figures that count the removed movement
      // (Ledger.RemovedFirstLineOfAYearMarksTheNextLine).
      seek2(key.c_str(), kSrc, __LINE__);
      mark = isProduct();
    }
  }
  if (mark) {
    f4assign(d4field(mio, "CAL_C"), " ");
    d4flush(mio);
  }
  restoreData(1);
}
