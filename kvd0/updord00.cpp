// Order fulfilment: the mechanism of both order kinds, and the supplier orders.
#include "updord00.h"

#include <string>

#include "amount.h"

namespace {
const OrderKind kSupplierOrders = {"ORD_MAST", "ORD_MATS", "1A", "2B", "Kvd\\updord00"};
}

UpdOrd00::UpdOrd00() : OrderFill(kSupplierOrders) {}

OrderFill::OrderFill(const OrderKind& k) : kind(k) {
  copyPadded(ord_no, "", 8);
  copyPadded(mat_no, "", 18);
  copyPadded(seq_no, "", 2);
}

void OrderFill::assignOrder(const char* orderNo) { copyPadded(ord_no, orderNo, 8); }
void OrderFill::assignMatNo1(const char* matNo1) { copyPadded(mat_no, matNo1, 18); }
void OrderFill::assignSeqNo(const char* seqNo) { copyPadded(seq_no, seqNo, 2); }

void OrderFill::process() {
  const char* src = kind.source;
  saveData();
  do {
    if (std::string_view(ord_no).find_first_not_of(' ') == std::string_view::npos) break;

    // The product's package factor, for package lines that carry none of their own.
    select2("MAT_MAST", src, __LINE__);
    order("MAT_MAST");
    const Amount productFactor =
        seek2(mat_no, src, __LINE__) == 0 ? readAmount(d4field(cur_data, "TRA_AMOU")) : Amount();

    // The order line, and whether it is the first line of the order with this product (which
    // also takes the deliveries that name no line): a product on two lines of one order gets
    // each line its own deliveries (Orders.OneProductOnTwoLines).
    select2(kind.table, src, __LINE__);
    order(kind.tag);
    Data4* ord = cur_data;
    const std::string product = std::string(ord_no) + mat_no;
    if (seek2(product.c_str(), src, __LINE__) != 0) break;
    const std::string firstSeq(f4ptr(d4field(ord, "SEQ_NO")), 2);
    std::string lineSeq = firstSeq;
    if (seq_no[0] != ' ' || seq_no[1] != ' ') {
      if (seek2((product + seq_no).c_str(), src, __LINE__) != 0) break;
      lineSeq = seq_no;
    }
    const long orderLine = d4recNo(ord);
    const bool first = lineSeq == firstSeq;

    // Delivered: the delivering lines that name it, less the returns that name it.
    select2("MIO_MAST", src, __LINE__);
    order("MIO_ORDM");
    Data4* mio = cur_data;
    Field4 *io = d4field(mio, "IO_C"), *way = d4field(mio, "WAY_C"), *no = d4field(mio, "ORD_NO"),
           *mat = d4field(mio, "MAT_NO1"), *seq1 = d4field(mio, "SEQ_NO1"),
           *amou = d4field(mio, "AMOU"), *unit = d4field(mio, "UNIT_C"),
           *tra = d4field(mio, "TRA_AMOU");
    Amount delivered;
    for (const char* k : {kind.delivered, kind.returned}) {
      const std::string key = std::string(k) + product;
      for (int r = seek2(key.c_str(), src, __LINE__); r == 0 && !d4eof(mio); skip2(1, src, __LINE__)) {
        if (!fieldIs(io, std::string_view(k, 1)) || !fieldIs(way, std::string_view(k + 1, 1)) ||
            !fieldIs(no, ord_no) || !fieldIs(mat, mat_no))
          break;
        if (!(fieldIs(seq1, lineSeq) || (first && fieldIs(seq1, "")))) continue;
        const Amount x = baseUnits(readAmount(amou), std::string_view(f4ptr(unit), 1),
                                   readAmount(tra), productFactor);
        if (k == kind.delivered)
          delivered += x;
        else
          delivered -= x;
      }
    }

    // The order line's figures, written at once so the next call of the same save sees them.
    select2(kind.table, src, __LINE__);
    go2(orderLine, src, __LINE__);
    const Amount ordered = baseUnits(readAmount(d4field(ord, "AMOU")),
                                     std::string_view(f4ptr(d4field(ord, "UNIT_C")), 1),
                                     readAmount(d4field(ord, "TRA_AMOU")), productFactor);
    Amount outstanding, over;
    if (delivered <= ordered) {
      outstanding = ordered - delivered;
    } else {
      over = delivered - ordered;
      f4assign(d4field(ord, "OVR_C"), "1");
    }
    writeAmount(d4field(ord, "HAD_AMOU"), delivered);
    writeAmount(d4field(ord, "YET_AMOU"), outstanding);
    writeAmount(d4field(ord, "OVR_AMOU"), over);
    if (outstanding.isZero()) f4assign(d4field(ord, "END_C"), "1");
    d4flush(ord);
  } while (false);
  restoreData(1);
}
