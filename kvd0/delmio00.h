// Marking the stock ledger after a movement line was removed.
//
// The removed line's product and date are given; one line of the product is marked (CAL_C blank)
// so that the following UpdMio00 recomputes every later line: the product's first line on that
// day when one is left, else its last line before that day when it lies in the same calendar
// year, else its next line after that day. MIO_MAST must be open; table states come back.
#pragma once

#include "CodGeni.h"

class DelMio00 : public CodGeni {
 public:
  DelMio00();
  void assignCusNo(const char* cusNo);    // accepted, not used
  void assignMatNo(const char* matNo1);   // the product as stored in MAT_NO1
  void assignMioDay(const char* rocDay);  // the removed line's date, "YY/MM/DD"
  void process();

 private:
  char cus_no[5];
  char mat_no[19];
  char mio_day[9];
};
