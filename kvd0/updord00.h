// Order fulfilment: how much of one order line has been delivered, is outstanding, and was
// delivered beyond the order, from the movement lines that name it.
//
// A movement line counts for the order line its ORD_NO + SEQ_NO1 name; a line without SEQ_NO1
// counts for the first line of the order with its product. Quantities are base units, each line
// by itself (baseUnits()). Writes HAD_AMOU, YET_AMOU, OVR_AMOU, OVR_C "1" when over-delivered and
// END_C "1" when nothing is outstanding (neither flag is cleared here: callers clear END_C before
// a recomputation). Works on MAT_MAST, MIO_MAST and the order table as the caller opened them;
// the order line is written at once; every table state comes back.
//
// UpdCas00 (customer orders, CAS_MAST) and UpdOrd00 (supplier orders, ORD_MAST) differ only in
// their OrderKind.
#pragma once

#include "CodGeni.h"

struct OrderKind {
  const char* table;      // "ORD_MAST"
  const char* tag;        // order number + MAT_NO1 + SEQ_NO: "ORD_MATS"
  const char* delivered;  // movement kind that delivers: "1A"
  const char* returned;   // movement kind that takes back: "2B"
  const char* source;     // "Kvd\updord00"
};

class OrderFill : public CodGeni {
 public:
  void assignMatNo1(const char* matNo1);  // the product as stored in MAT_NO1
  void assignSeqNo(const char* seqNo);    // the order line's SEQ_NO; blank: the product's first line
  void process();

 protected:
  explicit OrderFill(const OrderKind& k);
  void assignOrder(const char* orderNo);

 private:
  const OrderKind& kind;
  char ord_no[9];
  char mat_no[19];
  char seq_no[3];
};

class UpdOrd00 : public OrderFill {
 public:
  UpdOrd00();
  void assignOrdNo(const char* ordNo) { assignOrder(ordNo); }
};
