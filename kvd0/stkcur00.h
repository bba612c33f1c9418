// Stock status of one product, from the running figures of the stock ledger (MIO_MAST).
//
// Two questions: the stock at the start of a day (the running figures after the product's last
// line dated before that day; the day after today gives today's closing stock), and the stock
// before a movement line being edited (that line's own quantity and value backed out, so a
// changed slip does not count its own line). The product's opening figures are not added.
// Reads MAT_MAST and MIO_MAST as the caller opened them, writes nothing, and gives every table
// state back.
#pragma once

#include "CodGeni.h"

class StkCurStat00 : public CodGeni {
 public:
  StkCurStat00();
  void assignMatNo(const char* matNo1);   // the product as stored in MAT_NO1
  void assignMioDay(const char* rocDay);  // "YY/MM/DD"; used without an edited line
  void assignFidRec(long rec);            // the edited movement line's record number, or 0
  void process();

  double getCurAmou() const { return cur_amou; }   // base units
  double getCurAmou1() const { return cur_amou1; } // packages
  const char* getUnit() const { return unit; }
  const char* getUnit1() const { return unit1; }
  double getPrice() const { return price; }        // value / quantity, 0 at quantity 0
  double getTraAmou() const { return tra_amou; }

  int sameUnit = 0;  // 1 when the base and package unit names are the same text

 private:
  void beforeDay();
  void beforeLine();

  char mat_no[19];
  char mio_day[9];
  long fid_rec = 0;
  double cur_amou = 0;
  char unit[5];
  char unit1[5];
  double tra_amou = 1;
  double cur_amou1 = 0;
  double price = 0;
  double value = 0;
};
