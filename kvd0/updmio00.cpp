// Stock ledger recalculation: the moving-average rule and the walk over a product's lines.
#include "updmio00.h"

#include <cstring>
#include <string>

namespace {
const char kSrc[] = "Kvd\\updmio00";

// The fields of a movement line the ledger reads and writes, looked up once per run.
struct LedgerFields {
  // The field pointers are taken once and stay good while the table moves from record to record,
  // so walk() builds this struct a single time before its loop.
  explicit LedgerFields(Data4* d)
      : mat_no1(d4field(d, "MAT_NO1")), mio_day(d4field(d, "MIO_DAY")), io_c(d4field(d, "IO_C")),
        is_adj(d4field(d, "IS_ADJ")), amou(d4field(d, "AMOU")), price(d4field(d, "PRICE")),
        tra_amou(d4field(d, "TRA_AMOU")), unit_c(d4field(d, "UNIT_C")),
        mio_sum(d4field(d, "MIO_SUM")), cum_sum(d4field(d, "CUM_SUM")),
        cum_amou(d4field(d, "CUM_AMOU")), cal_c(d4field(d, "CAL_C")) {}
  Field4 *mat_no1, *mio_day, *io_c, *is_adj, *amou, *price, *tra_amou, *unit_c, *mio_sum, *cum_sum,
      *cum_amou, *cal_c;

  // Reads the record the table stands on at the moment of the call, so it must be called anew
  // after each skip. A table without IO_C, IS_ADJ or UNIT_C gives a blank kind, no adjustment and
  // an empty unit code.
  LedgerLine line(Amount productFactor) const {
    LedgerLine l;
    l.io = io_c ? f4ptr(io_c)[0] : ' ';
    l.adjustment = is_adj && f4ptr(is_adj)[0] == '1';
    l.amou = readAmount(amou);
    l.price = readAmount(price);
    l.baseQty = baseUnits(l.amou, unit_c ? std::string_view(f4ptr(unit_c), 1) : "",
                          readAmount(tra_amou), productFactor);
    return l;
  }
};
}  // namespace

Amount postLedgerLine(const LedgerOpening& open, LedgerRunning& run, const LedgerLine& line) {
  // run leaves the opening figures out, so they are added here before the average is taken. With
  // an opening 10 worth 100 and nothing run yet, 4 units at the average are worth 40.
  const Amount stock = open.qty + run.qty;
  const Amount x = line.baseQty;
  // At stock 0 there is no average to divide out, hence the standard cost. This must be worked out
  // before the switch moves run.
  const Amount atAvg = stock.isZero() ? Amount::times(x, open.standardCost)
                                      : Amount::atAverage(x, open.value + run.value, stock);
  Amount value;
  switch (line.io) {
    case '1':
      // PRICE goes with AMOU in the line's own unit, not with base units: 2 packages at 120 are
      // worth 240 even when x is 24.
      value = line.adjustment ? atAvg : Amount::times(line.price, line.amou);
      run.qty += x;
      run.value += value;
      break;
    case '2':
      value = atAvg;
      run.qty -= x;
      run.value -= value;
      // An issue that empties the stock carries all of its remaining value
      // (Ledger.RulesOfTheMovingAverage, the "NEG" product).
      if ((open.qty + run.qty).isZero() && !(open.value + run.value).isZero()) {
        // If the average gives 9.99 for a stock worth 10.00, rest is 0.01: the line's value
        // becomes 10.00 and no value is left on an empty stock.
        Amount rest = open.value + run.value;
        value += rest;
        run.value -= rest;
      }
      break;
    case '0':
      value = atAvg;
      // The count replaces the running quantity instead of adding to it, so what earlier lines
      // built up no longer matters to the lines that follow.
      run.qty = x;
      run.value = value;
      break;
    default:  // a kind no document writes moves nothing
      break;
  }
  return value;
}

UpdMio00::UpdMio00() {
  copyPadded(mat_no, "", 18);
  mio_day[0] = 0;
}

void UpdMio00::assignMatNo(const char* matNo1) { copyPadded(mat_no, matNo1, 18); }
void UpdMio00::assignMioDay(const char* rocDay) { copyCut(mio_day, rocDay, 8); }

// Leaves MAT_MAST selected, so the callers select MIO_MAST again before they touch a line. On
// false the opening figures are not filled in and must not be used.
bool UpdMio00::readProduct(LedgerOpening& open, Amount& factor) {
  select2("MAT_MAST", kSrc, __LINE__);
  order("MAT_MAST");
  if (seek2(mat_no, kSrc, __LINE__) != 0) return false;
  Data4* mat = cur_data;
  if (fieldIs(d4field(mat, "IS_STK"), "N")) return false;
  factor = readAmount(d4field(mat, "TRA_AMOU"));
  if (factor.isZero()) factor = Amount::whole(1);
  open.qty = readAmount(d4field(mat, "BEG_AMOU"));
  open.value = readAmount(d4field(mat, "BEG_SUM"));
  open.standardCost = readAmount(d4field(mat, "UNIT_COST"));
  return true;
}

long UpdMio00::walk(const char* day, const LedgerOpening& open, LedgerRunning run, bool write) {
  select2("MIO_MAST", kSrc, __LINE__);
  order("MIO_MATD");
  Data4* mio = cur_data;
  const LedgerFields f(mio);
  // An empty day leaves the bare product as a partial key, which finds its first line; valid()
  // relies on this.
  std::string key = std::string(mat_no) + day;
  for (int r = seek2(key.c_str(), kSrc, __LINE__); r != 3 && !d4eof(mio); skip2(1, kSrc, __LINE__)) {
    if (!fieldIs(f.mat_no1, mat_no)) break;
    // run moves on in both modes, so a comparison tests each line against replayed figures and not
    // against the stored figures of the line before it.
    const Amount value = postLedgerLine(open, run, f.line(product_factor));
    if (write) {
      writeAmount(f.cum_amou, run.qty);
      writeAmount(f.cum_sum, run.value);
      writeAmount(f.mio_sum, value);
      // Marking the line changes its place under MIO_CALD but not under MIO_MATD, so the skip of
      // this loop still reaches the next line.
      if (f.cal_c) f4assign(f.cal_c, "1");
    } else if (readAmount(f.cum_amou) != run.qty || readAmount(f.cum_sum) != run.value ||
               readAmount(f.mio_sum) != value || !fieldIs(f.cal_c, "1")) {
      return d4recNo(mio);
    }
  }
  if (write) d4flush(mio);
  return 0;
}

// Each early end is a break out of the one-pass loop, so restoreData() runs on all paths and gives
// the caller's table states back.
void UpdMio00::process() {
  saveData();
  do {
    // 1. The product.
    LedgerOpening open;
    if (!readProduct(open, product_factor)) break;

    // 2. The start day: the product's earliest line still to be recalculated.
    select2("MIO_MAST", kSrc, __LINE__);
    order("MIO_CALD");
    std::string marked = std::string(" ") + mat_no;
    if (seek2(marked.c_str(), kSrc, __LINE__) != 0) break;
    char day[9];
    // The day is copied because f4ptr points into the record buffer, which the seeks below
    // overwrite.
    copyPadded(day, f4ptr(d4field(cur_data, "MIO_DAY")), 8);

    // 3. The running figures after the product's last line before that day.
    order("MIO_MATD");
    Data4* mio = cur_data;
    LedgerRunning run;
    std::string key = std::string(mat_no) + day;
    // The seek lands on the first line of the start day and one step back is the line before it.
    // That line may belong to another product, hence the MAT_NO1 test. The whole day is redone: if
    // only its second line is marked, its first is recalculated too.
    seek2(key.c_str(), kSrc, __LINE__);
    skip2(-1, kSrc, __LINE__);
    if (!d4bof(mio) && !d4eof(mio) && fieldIs(d4field(mio, "MAT_NO1"), mat_no)) {
      run.qty = readAmount(d4field(mio, "CUM_AMOU"));
      run.value = readAmount(d4field(mio, "CUM_SUM"));
    }

    // 4. Every line from the start day to the product's last line.
    walk(day, open, run, true);
  } while (false);
  restoreData(1);
}

long UpdMio00::valid() {
  saveData();
  long bad = -1;
  LedgerOpening open;
  if (readProduct(open, product_factor)) bad = walk("", open, LedgerRunning{}, false);
  restoreData(1);
  return bad;
}
