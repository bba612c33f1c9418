// Statement totals.
//
// A statement (INC_MAST receivable, PAY_MAST payable) gathers the slips of one partner, period
// and product line; every one of its rows (SEQ_NO "01", "02" ...) repeats its totals. GetThs
// sums this period's slips attached to it (the movement lines' INC_NO, tag MIO_INCQ, one entry
// per slip) from their headers, and writes the totals into every row.
//
// Calling order: assignIoC, assignIncNo, process, getMem, (setLasYet, setLasOvr), repVar.
//   process  sums the goods slips and subtracts the returns: TOT_SUM into the net, TAX_SUM into
//            this period's tax
//   getMem   reads the carried and settled amounts of the statement's first row; the monthly tax
//            is 5 % of the net, rounded to a whole amount, when SYS_MAST "01" MON_TAX1 is "1",
//            else the stored ELS_TAX
//   repVar   TOT_SAL = THS_SAL + LAS_YET − LAS_OVR, TOT_TAX = LAS_TAX + ELS_TAX + THS_TAX,
//            MST_SUM = TOT_SAL + TOT_TAX, OFF_SUM = MST_SUM − HAD_SUM − YET_SUM + OVR_SUM, written
//            into every row with END_C "1" when OFF_SUM is 0; the statement table is locked while
//            its rows are written (taken after MIO_MAST, released before returning)
// Needs SYS_MAST, MIO_MAST, the statement table and the two slip-header tables of the side open.
#pragma once

#include "CodGeni.h"
#include "amount.h"

class GetThs : public CodGeni {
 public:
  GetThs();
  virtual ~GetThs();
  GetThs(const GetThs&) = delete;
  GetThs& operator=(const GetThs&) = delete;

  void assignIoC(const char* ioC);      // "1" receivable (customers), else payable (suppliers)
  void assignIncNo(const char* incNo);  // the statement number as stored (8 characters)
  void setLasYet(double v) { las_yet = Amount::fromDouble(v); }
  void setLasOvr(double v) { las_ovr = Amount::fromDouble(v); }

  void process();
  void getMem();
  // 0, or -1 when the statement table could not be locked (nothing written).
  int repVar();

  double getThsSum() const { return ths_sum.toDouble(); }
  double getThsGod() const { return ths_god.toDouble(); }
  double getThsBak() const { return ths_bak.toDouble(); }
  double getThsTax() const { return ths_tax.toDouble(); }

  // Check: every row of the statement carries the totals of its slips and of its first row's
  // carried and settled amounts (run after process and getMem, and setLasYet / setLasOvr when
  // used). 0 when all rows agree, else the record number of the first row that does not.
  long valid();

  struct Side;  // the tables and kinds of one side

 private:
  const Side& side() const;
  void sumSlips(const char* kind, const char* headers, int sign);
  void totals();
  // Every row of the statement: write the totals (write), or compare them; the first row that
  // disagrees, or 0.
  long rows(bool write);

  char io_c[2];
  char god_kind[3];
  char bak_kind[3];
  char inc_no[9];
  Amount ths_sum, ths_god, ths_bak;
  Amount tot_sal, ths_sal, las_yet, las_ovr, tot_tax, ths_tax, els_tax, las_tax;
  Amount mst_sum, off_sum, had_sum, yet_sum, ovr_sum;
  char mon_tax1 = ' ';
};
