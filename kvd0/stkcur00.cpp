// Stock status of one product.
#include "stkcur00.h"

#include <cstring>
#include <string>

#include "P0cdate.h"
#include "amount.h"

namespace {
const char kSrc[] = "Kvd\\stkcur00";
}

StkCurStat00::StkCurStat00() {
  copyPadded(mat_no, "", 18);
  mio_day[0] = 0;
  copyPadded(unit, "", 4);
  copyPadded(unit1, "", 4);
}

void StkCurStat00::assignMatNo(const char* matNo1) { copyPadded(mat_no, matNo1, 18); }
void StkCurStat00::assignMioDay(const char* rocDay) { copyCut(mio_day, rocDay, 8); }
void StkCurStat00::assignFidRec(long rec) { fid_rec = rec; }

void StkCurStat00::process() {
  cur_amou = value = price = cur_amou1 = 0;
  sameUnit = 0;
  saveData();
  Amount factor = Amount::whole(1);

  // The edited line names the product.
  select2("MIO_MAST", kSrc, __LINE__);
  order("MIO_MATD");
  Data4* mio = cur_data;
  if (fid_rec > 0) {
    go2(fid_rec, kSrc, __LINE__);
    copyPadded(mat_no, f4ptr(d4field(mio, "MAT_NO1")), 18);
  }

  select2("MAT_MAST", kSrc, __LINE__);
  order("MAT_MAST");
  Data4* mat = cur_data;
  const bool known = seek2(mat_no, kSrc, __LINE__) == 0;
  // As stored (4 characters); a missing product reads as a blank record.
  copyPadded(unit, known ? f4str(d4field(mat, "UNIT")) : "", 4);
  copyPadded(unit1, known ? f4str(d4field(mat, "UNIT1")) : "", 4);
  const Amount productFactor = known ? readAmount(d4field(mat, "TRA_AMOU")) : Amount();
  if (!productFactor.isZero()) factor = productFactor;

  select2("MIO_MAST", kSrc, __LINE__);
  order("MIO_MATD");
  Amount qty, val;
  if (fid_rec <= 0) {
    // Stock at the start of the day: the product's last line before it.
    Cdate date;
    date.cAssign(mio_day, 0, 0);
    const std::string key = std::string(mat_no) + std::string(date.str(), 8);
    seek2(key.c_str(), kSrc, __LINE__);
    skip2(-1, kSrc, __LINE__);
    if (!d4bof(mio) && !d4eof(mio) && fieldIs(d4field(mio, "MAT_NO1"), mat_no)) {
      qty = readAmount(d4field(mio, "CUM_AMOU"));
      val = readAmount(d4field(mio, "CUM_SUM"));
    }
  } else {
    // Stock before the edited line: its own movement backed out.
    go2(fid_rec, kSrc, __LINE__);
    const Amount lineFactor = readAmount(d4field(mio, "TRA_AMOU"));
    if (!lineFactor.isZero()) factor = lineFactor;
    const Amount x = baseUnits(readAmount(d4field(mio, "AMOU")),
                               std::string_view(f4ptr(d4field(mio, "UNIT_C")), 1), lineFactor,
                               productFactor);
    const Amount cumQty = readAmount(d4field(mio, "CUM_AMOU"));
    const Amount cumVal = readAmount(d4field(mio, "CUM_SUM"));
    const Amount lineVal = readAmount(d4field(mio, "MIO_SUM"));
    switch (f4ptr(d4field(mio, "IO_C"))[0]) {
      case '0':  // a stocktake: the figures of the line before it, else the count at its value
        qty = x;
        val = lineVal;
        skip2(-1, kSrc, __LINE__);
        if (!d4bof(mio) && !d4eof(mio) && fieldIs(d4field(mio, "MAT_NO1"), mat_no)) {
          qty = readAmount(d4field(mio, "CUM_AMOU"));
          val = readAmount(d4field(mio, "CUM_SUM"));
        }
        break;
      case '1':  // a receipt; an adjustment receipt has no price, so its MIO_SUM is what it
                 // added (Status.BeforeAnEditedLine)
        qty = cumQty - x;
        val = cumVal - lineVal;
        break;
      case '2':  // an issue, whose value includes what it took when it emptied the stock
        qty = cumQty + x;
        val = cumVal + lineVal;
        break;
      default:  // a kind that moves nothing
        qty = cumQty;
        val = cumVal;
        break;
    }
  }

  cur_amou = qty.toDouble();
  value = val.toDouble();
  price = qty.isZero() ? 0.0 : value / cur_amou;
  sameUnit = std::strcmp(unit, unit1) == 0 ? 1 : 0;
  tra_amou = factor.toDouble();
  cur_amou1 = cur_amou / tra_amou;
  restoreData(1);
}
