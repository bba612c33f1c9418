// Order fulfilment: delivered, outstanding and over-delivered quantities of an order line from
// the movement lines that name it.
#include "posting_fixture.h"
#include "updcas00.h"
#include "updord00.h"

namespace {

class Orders : public PostingFolder {
 protected:
  void SetUp() override {
    PostingFolder::SetUp();
    open({{chk_mat, "MAT_MAST"}, {chk_mio, "MIO_MAST"}, {chk_cas, "CAS_MAST"}, {chk_ord, "ORD_MAST"}});
    append("MAT_MAST", {{"MAT_NO", "P1"}, {"TRA_AMOU", "12"}});
    append("MAT_MAST", {{"MAT_NO", "P2"}, {"TRA_AMOU", "0"}});
  }
  long orderLine(const char* table, const char* no, const char* seq, const char* mat, double amou,
                 const char* unit = "1", double tra = 12) {
    const char* numberField = std::string(table) == "CAS_MAST" ? "CAS_NO" : "ORD_NO";
    return append(table, {{numberField, no}, {"SEQ_NO", seq}, {"MAT_NO", mat}, {"MAT_NO1", mat},
                          {"AMOU", std::to_string(amou)}, {"UNIT_C", unit},
                          {"TRA_AMOU", std::to_string(tra)}});
  }
  long movement(const char* ioWay, const char* ord, const char* seq1, const char* mat, double amou,
                const char* unit = "1", double tra = 12) {
    return append("MIO_MAST", {{"IO_C", std::string(1, ioWay[0])}, {"WAY_C", std::string(1, ioWay[1])},
                               {"ORD_NO", ord}, {"SEQ_NO1", seq1}, {"MAT_NO1", mat},
                               {"AMOU", std::to_string(amou)}, {"UNIT_C", unit},
                               {"TRA_AMOU", std::to_string(tra)}, {"MIO_DAY", "20050310"}});
  }
  // As a slip does: the line's closed flag cleared, then the recomputation.
  void fillCas(long rec, const char* no, const char* mat, const char* seq = "") {
    change("CAS_MAST", rec, {{"END_C", ""}});
    UpdCas00 u;
    u.assignCb(&cb);
    u.assignCasNo(no);
    u.assignMatNo1(mat);
    u.assignSeqNo(seq);
    u.process();
  }
  void fillOrd(const char* no, const char* mat) {
    UpdOrd00 u;
    u.assignCb(&cb);
    u.assignOrdNo(no);
    u.assignMatNo1(mat);
    u.process();
  }
  void expectFigures(const char* table, long rec, double had, double yet, double ovr,
                     const char* ovrC, const char* endC) {
    EXPECT_DOUBLE_EQ(num(table, rec, "HAD_AMOU"), had) << "line " << rec;
    EXPECT_DOUBLE_EQ(num(table, rec, "YET_AMOU"), yet) << "line " << rec;
    EXPECT_DOUBLE_EQ(num(table, rec, "OVR_AMOU"), ovr) << "line " << rec;
    EXPECT_EQ(str(table, rec, "OVR_C"), ovrC) << "line " << rec;
    EXPECT_EQ(str(table, rec, "END_C"), endC) << "line " << rec;
  }
};

// Partial, complete and over-delivery of one line, then a return.
TEST_F(Orders, PartialCompleteOverThenReturn) {
  long o = orderLine("CAS_MAST", "D1015001", "01", "P1", 10);
  movement("2A", "D1015001", "01", "P1", 4);
  movement("2A", "D1015001", "01", "P1", 3);
  movement("1B", "D1015001", "01", "P1", 2);
  fillCas(o, "D1015001", "P1");
  expectFigures("CAS_MAST", o, 5, 5, 0, "", "");

  movement("2A", "D1015001", "01", "P1", 5);
  fillCas(o, "D1015001", "P1");
  expectFigures("CAS_MAST", o, 10, 0, 0, "", "1");

  movement("2A", "D1015001", "01", "P1", 2);
  fillCas(o, "D1015001", "P1");
  expectFigures("CAS_MAST", o, 12, 0, 2, "1", "1");

  // A return brings it back within the order: OVR_C stays "1", the line opens again.
  movement("1B", "D1015001", "01", "P1", 3);
  fillCas(o, "D1015001", "P1");
  expectFigures("CAS_MAST", o, 9, 1, 0, "1", "");
}

// Packages: a package line counts AMOU × its TRA_AMOU (0 there: the product's), a base-unit line
// counts AMOU, each line by itself, on the order line as on the movement lines.
TEST_F(Orders, PackagesAndBaseUnits) {
  long o = orderLine("CAS_MAST", "D1015002", "01", "P1", 2, "2", 12);  // 24 base units
  movement("2A", "D1015002", "01", "P1", 1, "2", 12);                   // 12
  fillCas(o, "D1015002", "P1");
  expectFigures("CAS_MAST", o, 12, 12, 0, "", "");
  movement("2A", "D1015002", "01", "P1", 5, "1", 12);                   // 5 base units
  movement("2A", "D1015002", "01", "P1", 1, "2", 0);                    // the product's 12
  fillCas(o, "D1015002", "P1");
  expectFigures("CAS_MAST", o, 29, 0, 5, "1", "1");

  // A product of factor 0 counts 1 per package.
  long p = orderLine("CAS_MAST", "D1015002", "02", "P2", 3, "2", 0);
  movement("2A", "D1015002", "02", "P2", 2, "2", 0);
  fillCas(p, "D1015002", "P2", "02");
  expectFigures("CAS_MAST", p, 2, 1, 0, "", "");
}

// One product on two lines of an order: each movement line counts for the line it names; one
// that names no line counts for the product's first line.
TEST_F(Orders, OneProductOnTwoLines) {
  long first = orderLine("CAS_MAST", "D1015003", "01", "P1", 10);
  long second = orderLine("CAS_MAST", "D1015003", "02", "P1", 5);
  movement("2A", "D1015003", "01", "P1", 4);
  movement("2A", "D1015003", "", "P1", 1);
  movement("2A", "D1015003", "02", "P1", 5);
  fillCas(first, "D1015003", "P1", "01");
  fillCas(second, "D1015003", "P1", "02");
  expectFigures("CAS_MAST", first, 5, 5, 0, "", "");
  expectFigures("CAS_MAST", second, 5, 0, 0, "", "1");
  // Without a line number the first line of the product is meant.
  fillCas(first, "D1015003", "P1");
  expectFigures("CAS_MAST", first, 5, 5, 0, "", "");
}

// A supplier order counts purchases and purchase returns only; a missing order line is left alone.
TEST_F(Orders, SupplierOrders) {
  long o = orderLine("ORD_MAST", "D1015004", "01", "P1", 10);
  long c = orderLine("CAS_MAST", "D1015004", "01", "P1", 10);
  movement("1A", "D1015004", "01", "P1", 8);
  movement("2B", "D1015004", "01", "P1", 1);
  movement("2A", "D1015004", "01", "P1", 6);
  fillOrd("D1015004", "P1");
  expectFigures("ORD_MAST", o, 7, 3, 0, "", "");
  expectFigures("CAS_MAST", c, 0, 0, 0, "", "");

  fillOrd("D1015999", "P1");
  expectFigures("ORD_MAST", o, 7, 3, 0, "", "");
}

}  // namespace
