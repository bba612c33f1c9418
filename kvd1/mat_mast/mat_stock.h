// The stock count and the stock-ledger rebuild of the product window, as plain procedures over
// the tables (MAT_MAST and MIO_MAST open on the engine instance).
//
// A count is a stocktake movement line (IO_C "0", WAY_C "0", one per product and day) whose
// quantity restarts the product's running stock from that day on; UpdMio00 does the computing.
// Both procedures hold the whole-table lock of MIO_MAST while they read and rewrite the ledger
// (the count for its length, the rebuild for each product), so a slip saved meanwhile on another
// workstation cannot interleave its postings with theirs. The lock waits while another user holds
// it and gives up on Esc; a refused lock writes nothing. Every table state of the caller comes
// back as it was.
#pragma once

#include <functional>
#include <string>

#include "platform/xbase/d4all.h"

namespace kvd1 {

// "YY/MM/DD" of the day after a shown date, and of today.
std::string dayAfter(const char* rocDay);
std::string todayRoc();

// The product's stock on hand at the end of a day, in base units and in packages.
struct StockFigure {
  double base = 0, packages = 0;
};
StockFigure stockAtEndOf(Code4* cb, const char* matNo, const char* rocDay);

// Enters a count of qty base units at the end of rocDay ("YY/MM/DD"): a stocktake line of that
// product and day is replaced, then the product is recomputed. 0, or -1 when the lock of
// MIO_MAST was refused (nothing written).
int stockCount(Code4* cb, const char* matNo, const char* rocDay, double qty);

// Recomputes every product's ledger from its first movement line, in product code order.
// before(code) runs before each product (the progress step); cancelled() is asked after each
// and ends the walk when true. 0 when the walk ended (at the end or on cancel), -1 when a lock
// of MIO_MAST was refused (the products before it stay recomputed).
int rebuildLedger(Code4* cb, const std::function<void(const char* code)>& before,
                  const std::function<bool()>& cancelled);

}  // namespace kvd1
