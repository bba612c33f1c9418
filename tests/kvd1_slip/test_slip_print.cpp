// Printing a slip (joins the tests once kvd1/slip/slip_print.cpp is part of the library): the
// pages the slip printer receives, as text rows.
#include <gtest/gtest.h>

#include "obk_mast/obk_mast.h"
#include "out_mast/out_mast.h"
#include "platform/print/text.h"
#include "slip_fixture.h"

namespace {

using Rows = std::vector<std::string>;

class SlipPrint : public ModuleScreen {
 protected:
  void SetUp() override {
    ModuleScreen::SetUp();
    term = term::Headless(100, 30);
    for (auto [chk, name] : kTables) {
      ASSERT_EQ(chk(0, &ctx), 0) << name;
      ASSERT_EQ(ctx.net_use2(name, "test", __LINE__), 0) << name;
    }
    append("SYS_MAST", {{"SEQ_NO", "01"}, {"OUT_ORD", "Y"}, {"OUT_PRT", "N"}, {"OBK_PRT", "N"}, {"IS_SUIT", "N"},
                        {"OUT_SAY1", "FIRM"}});
    append("CUS_MAST", {{"CUS_NO", "C001"}, {"ALIAS", "Alpha"}, {"NAME", "Alpha Co"}, {"TEL2", "555-1"}});
    for (int i = 1; i <= 11; ++i) {
      std::string m = "P" + std::to_string(i);
      append("MAT_MAST", {{"MAT_NO", m}, {"MAT_NAME", "N" + std::to_string(i)}, {"TRA_AMOU", "1"}, {"UNIT", "pc"},
                          {"PRICE1", "10"}});
      append("COM_MAST", {{"COM_NO", m}, {"MAT_NO", m}});
    }
    slipPrinterMaker = [this] {
      auto p = std::make_shared<KeptPages>();
      printer = p;
      return p;
    };
  }
  void TearDown() override {
    slipPrinterMaker = nullptr;
    ModuleScreen::TearDown();
  }
  // A slip of n lines P1 … Pn, 1 at 10 each, then the print command.
  void printSlip(void (*entry)(Code4*, CWnd*), int n) {
    std::string k = "a<Enter>151219<Enter><Enter><Enter>C001<Enter><Enter><Enter><Enter><Enter><Enter>";
    for (int i = 1; i <= n; ++i) k += "<Enter><Enter>P" + std::to_string(i) + "<Enter><Enter>1<Enter><Enter>";
    keys(k + "<^W>");
    run(entry, {});
    boxes.clear();
    keys("<F8>");  // the window opens on the slip just saved
    run(entry, {});
  }
  Rows page(std::size_t i) {
    Rows out;
    if (!printer || i >= printer->pages.size()) return out;
    for (const std::string& l : prt::textLines(printer->pages[i])) out.push_back(cp::toUtf8(l));
    return out;
  }
  static bool has(const Rows& rows, const std::string& text) {
    for (const std::string& r : rows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::shared_ptr<KeptPages> printer;
  static constexpr std::initializer_list<std::pair<int (*)(int, CodGeni*), const char*>> kTables = {
      {chk_mio, "MIO_MAST"}, {chk_out, "OUT_MAST"}, {chk_obk, "OBK_MAST"}, {chk_cus, "CUS_MAST"},
      {chk_mat, "MAT_MAST"}, {chk_com, "COM_MAST"}, {chk_cas, "CAS_MAST"}, {chk_inc, "INC_MAST"},
      {chk_emp, "EMP_MAST"}, {chk_aut, "AUT_MAST"}, {chk_sys, "SYS_MAST"}, {chk_wei, "WEI_MAST"},
      {chk_phr, "PHR_MAST"}};
};

void sales(Code4* c, CWnd* p) { OUT_MAST(c, p, nullptr); }
void returns(Code4* c, CWnd* p) { OBK_MAST(c, p, nullptr); }

// Ten lines fit one plain-paper page with its totals; the eleventh goes to a second page, the
// first ending with the continuation mark and the labels without amounts.
TEST_F(SlipPrint, PlainPaperPages) {
  printSlip(sales, 11);
  EXPECT_EQ(boxes, (Rows{"是否列印?", "列印完畢!"})) << last;
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(printer->pages.size(), 2u);
  const Rows one = page(0), two = page(1);
  EXPECT_TRUE(has(one, "出  貨  單"));
  EXPECT_TRUE(has(one, "FIRM"));
  EXPECT_TRUE(has(one, "Z1219001"));
  EXPECT_TRUE(has(one, "555-1"));
  EXPECT_TRUE(has(one, "P10"));
  EXPECT_FALSE(has(one, "P11"));
  EXPECT_TRUE(has(one, "----- (續下頁) -----"));
  EXPECT_FALSE(has(one, "----- (以下空白) -----"));
  EXPECT_TRUE(has(two, "P11"));
  EXPECT_TRUE(has(two, "----- (以下空白) -----"));
  EXPECT_FALSE(has(two, "----- (續下頁) -----"));
  EXPECT_TRUE(has(two, "110"));  // the amount of the slip
}

// A return always prints into the preprinted form: the data at the form's places, no letterhead.
TEST_F(SlipPrint, ReturnOnTheForm) {
  printSlip(returns, 2);
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(printer->pages.size(), 1u);
  const Rows one = page(0);
  EXPECT_FALSE(has(one, "出  貨  單"));
  EXPECT_TRUE(has(one, "Alpha Co"));
  EXPECT_TRUE(has(one, "N1"));
  EXPECT_TRUE(has(one, "----- (以下空白) -----"));
}

// A line on an order line of packages: ordered, delivered and outstanding all print in base units
// (2 packs of 6 ordered, 1 delivered now).
TEST_F(SlipPrint, OrderQuantitiesInBaseUnits) {
  change("SYS_MAST", 1, {{"OUT_ORD", "Y"}});
  append("CAS_MAST", {{"CAS_NO", "O0000001"}, {"SEQ_NO", "01"}, {"CUS_NO", "C001"}, {"MAT_NO", "P1"},
                      {"MAT_NO1", "P1"}, {"AMOU", "2"}, {"UNIT_C", "2"}, {"TRA_AMOU", "6"}, {"YET_AMOU", "12"},
                      {"MST_DAY", "20261210"}, {"END_C", " "}});
  keys("a<Enter>151219<Enter><Enter><Enter>C001<Enter><Enter><Enter><Enter><Enter><Enter>"
       "O0000001<Enter>01<Enter><Enter><Enter>1<Enter><Enter><^W>");
  run(sales, {});
  boxes.clear();
  keys("<F8>");
  run(sales, {});
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(printer->pages.size(), 1u);
  EXPECT_TRUE(has(page(0), "    12      1     11      1")) << [&] {
    std::string all;
    for (const std::string& r : page(0)) all += r + "\n";
    return all;
  }();
}

}  // namespace
