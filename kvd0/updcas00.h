// Order fulfilment of customer-order lines (CAS_MAST): sales "2A" deliver, sales returns "1B"
// take back. The mechanism is OrderFill (updord00.h).
#pragma once

#include "updord00.h"

class UpdCas00 : public OrderFill {
 public:
  UpdCas00();
  void assignCasNo(const char* casNo) { assignOrder(casNo); }
};
