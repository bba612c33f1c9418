// Stock ledger recalculation.
//
// MIO_MAST is also the stock ledger: every movement line of a product carries the running stock
// quantity CUM_AMOU and value CUM_SUM after it and its own value MIO_SUM, at a moving-average
// cost. Documents write their lines with CAL_C blank; UpdMio00 recomputes the product from its
// earliest such line (tag MIO_CALD) to its last line (tag MIO_MATD, lines of a day in entry
// order) and marks every line it writes "1". The caller has MAT_MAST and MIO_MAST open and holds
// the whole-table lock on MIO_MAST; the caller's table states come back as they were.
//
// Phases of UpdMio00::process:
//   1. the product: not in MAT_MAST, or IS_STK "N", ends the run
//   2. the start day: the product's earliest line with CAL_C blank; none ends the run
//   3. the running figures of the product's last line before the start day (0 and 0 without one)
//   4. every line of the product from the start day on, through postLedgerLine()
#pragma once

#include "CodGeni.h"
#include "amount.h"

// The product's opening figures and standard cost (MAT_MAST BEG_AMOU, BEG_SUM, UNIT_COST).
struct LedgerOpening {
  Amount qty, value, standardCost;
};
// Running quantity and value of the ledger lines (the opening figures not counted).
struct LedgerRunning {
  Amount qty, value;
};
// What a movement line contributes: its IO_C, IS_ADJ "1", its base units (baseUnits()), and its
// PRICE and AMOU for a receipt at its own price.
struct LedgerLine {
  char io = ' ';
  bool adjustment = false;
  Amount baseQty, price, amou;
};

// The moving-average rule for one line; returns its value (MIO_SUM) and moves run on.
//   average: |(opening value + v) / (opening qty + q)| before the line, the standard cost when
//            that quantity is 0
//   "1" receipt: q += x; value = x at the average for an adjustment, else PRICE × AMOU; v += value
//   "2" issue:   q −= x; value = x at the average; v −= value; when the stock is then empty while
//                value is left, that remainder goes into the line's value and out of v
//   "0" stocktake: q = x; value = x at the average; v = value
//   any other kind contributes nothing (value 0)
Amount postLedgerLine(const LedgerOpening& open, LedgerRunning& run, const LedgerLine& line);

class UpdMio00 : public CodGeni {
 public:
  UpdMio00();
  void assignMatNo(const char* matNo1);  // the product as stored in MAT_NO1 (blank-padded to 18)
  void assignMioDay(const char* rocDay);  // the document date; the start is always the earliest marked line
  void process();

  // Replay check: every line of the product, from its first, carries the figures a replay of its
  // lines gives. Returns 0 when all agree, else the record number of the first line that does
  // not (also -1 when the product is missing or carries no stock). Changes nothing.
  long valid();

 private:
  // Walks the product's lines from the first line of day on, starting from run. write: store
  // the figures and CAL_C "1"; otherwise compare. Returns the first disagreeing record or 0.
  long walk(const char* day, const LedgerOpening& open, LedgerRunning run, bool write);
  bool readProduct(LedgerOpening& open, Amount& factor);

  char mat_no[19];
  char mio_day[9];
  Amount product_factor;
};
