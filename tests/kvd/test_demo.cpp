// The demo data folder: made by the system's own definitions and procedures, read back by Debian's
// python3-dbfread (an independent reader), and checked with the procedures' own replay checks.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "P0glob.h"
#include "demo.h"
#include "updmio00.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

class DemoFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kvd_demo_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base = tmpl;
    dir = base / "demo";
  }
  void TearDown() override { fs::remove_all(base); }
  // A Python script run on the folder; its output with its errors.
  std::string python(const std::string& body) {
    const fs::path script = base / "reader.py";
    FILE* f = std::fopen(script.c_str(), "w");
    std::fputs(("import dbfread\n"
                "def rows(name):\n"
                "    return list(dbfread.DBF('" + dir.string() + "/' + name + '.DBF', encoding='big5',"
                " char_decode_errors='strict'))\n" + body).c_str(), f);
    std::fclose(f);
    return run("/usr/bin/python3 " + script.string() + " 2>&1");
  }
  fs::path base, dir;
};

TEST_F(DemoFolder, PartnersProductsAndSettingsAsAReaderSeesThem) {
  std::string error;
  ASSERT_EQ(kvd::makeDemoFolder(dir.string(), "1.00", &error), 0) << error;
  EXPECT_EQ(python("print(sorted((r['CUS_NO'], r['NAME']) for r in rows('CUS_MAST')))\n"
                   "print(sorted((r['SUP_NO'], r['NAME']) for r in rows('SUP_MAST')))\n"
                   "print(sorted((r['EMP_NO'], r['EMP_NA']) for r in rows('EMP_MAST')))\n"
                   "print([(r['MAT_NO'], r['UNIT'], r['UNIT1'], r['TRA_AMOU']) for r in rows('MAT_MAST')])\n"
                   "print([(r['SEQ_NO'], r['ELS_VER']) for r in rows('SYS_MAST')])\n"),
            "[('C001', '大華商行'), ('C002', '永興百貨有限公司'), ('C003', '福利超市'), ('C004', '新光餐廳')]\n"
            "[('S001', '金源食品股份有限公司'), ('S002', '長春飲料公司'), ('S003', '信義紙業')]\n"
            "[('E0001', '王大明'), ('E0002', '李美玲'), ('E0003', '陳志強')]\n"
            "[('A001', '瓶', '箱', 24), ('A002', '瓶', '箱', 24), ('B001', '包', '箱', 12), "
            "('B002', '包', '箱', 20), ('C001', '串', '箱', 6), ('G001', '盒', '箱', 4)]\n"
            "[('01', '1.00')]\n");
}

// The stock of every product: the movement lines replayed by the reader (a package line counts
// AMOU x TRA_AMOU base units, a base-unit line AMOU; "1" in, "2" out) equal the running figure of
// the product's last line and the quantity its form shows. The figures by hand: A001 bought 8
// boxes of 24 (192), sold 3 boxes (72) and 12 bottles: 108; valued at 8 a bottle, 864.
TEST_F(DemoFolder, StockLedgerOrdersAndStatementsAreConsistent) {
  std::string error;
  ASSERT_EQ(kvd::makeDemoFolder(dir.string(), "1.00", &error), 0) << error;
  EXPECT_EQ(python("stock, last = {}, {}\n"
                   "for r in sorted(rows('MIO_MAST'), key=lambda r: r['MIO_DAY']):\n"
                   "    q = r['AMOU'] * (r['TRA_AMOU'] if r['UNIT_C'] == '2' else 1)\n"
                   "    m = r['MAT_NO1']\n"
                   "    stock[m] = stock.get(m, 0) + (q if r['IO_C'] == '1' else -q)\n"
                   "    last[m] = (r['CUM_AMOU'], r['CUM_SUM'], r['CAL_C'])\n"
                   "shown = dict((r['MAT_NO'], r['CUR_AMOU']) for r in rows('MAT_MAST'))\n"
                   "for m in sorted(stock):\n"
                   "    print(m, stock[m], last[m][0], last[m][1], last[m][2], shown[m])\n"),
            "A001 108 108.0 864.0 1 108\n"
            "A002 102 102.0 1176.0 1 102\n"
            "B001 36 36.0 720.0 1 36\n"
            "B002 60 60.0 840.0 1 60\n"
            "C001 18 18.0 1440.0 1 18\n");
  // Orders: A001 ordered 5 boxes (120), 3 boxes delivered; at the supplier 10 boxes, 8 received.
  EXPECT_EQ(python("for t in ('CAS_MAST', 'ORD_MAST'):\n"
                   "    for r in rows(t):\n"
                   "        print(t, r['MAT_NO1'], r['HAD_AMOU'], r['YET_AMOU'], r['END_C'] or '-')\n"),
            "CAS_MAST A001 72 48 -\nCAS_MAST B001 24 0 1\nORD_MAST A001 192 48 -\nORD_MAST B001 60 0 1\n");
  // Statements: C001 paid in full; C002 a sale of 2160 less a return of 120, tax 108 - 6, 1000 paid.
  EXPECT_EQ(python("for t, p in (('INC_MAST', 'CUS_NO'), ('PAY_MAST', 'SUP_NO')):\n"
                   "    for r in rows(t):\n"
                   "        print(r[p], r['THS_SAL'], r['THS_TAX'], r['MST_SUM'], r['HAD_SUM'], r['OFF_SUM'],"
                   " r['END_C'] or '-')\n"),
            "C001 1830 92 1922 1922 0 1\nC002 2040 102 2142 1000 1142 -\nS001 2736 137 2873 2873 0 1\n");

  // The ledger's own replay check agrees on every product.
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  Code4 cb;
  d0init(cb);
  CodGeni ctx;
  ctx.assignCb(&cb);
  ASSERT_EQ(ctx.net_use2("MAT_MAST", "test", __LINE__), 0);
  ASSERT_EQ(ctx.net_use2("MIO_MAST", "test", __LINE__), 0);
  for (const char* mat : {"A001", "A002", "B001", "B002", "C001"}) {
    UpdMio00 u;
    u.assignCb(&cb);
    u.assignMatNo((std::string(mat) + std::string(14, ' ')).c_str());
    EXPECT_EQ(u.valid(), 0) << mat;
  }
  code4initUndo(&cb);
  fs::current_path(old);
}

TEST_F(DemoFolder, AnExistingFolderIsLeftAndAFailureLeavesNothing) {
  fs::create_directories(dir);
  std::string error;
  EXPECT_EQ(kvd::makeDemoFolder(dir.string(), "1.00", &error), 0);
  EXPECT_TRUE(fs::is_empty(dir));
  // A file of that name is no folder to start in.
  const fs::path file = base / "file";
  std::fclose(std::fopen(file.c_str(), "w"));
  EXPECT_EQ(kvd::makeDemoFolder(file.string(), "1.00", &error), -1);
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
  // A folder inside one that cannot be written: nothing is made.
  const fs::path locked = base / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (access(locked.c_str(), W_OK) != 0) {  // (root writes anyway)
    EXPECT_EQ(kvd::makeDemoFolder((locked / "demo").string(), "1.00", &error), -1);
    EXPECT_TRUE(fs::is_empty(locked));
  }
  fs::permissions(locked, fs::perms::owner_all);
  // The working folder is the same after the call.
  const fs::path here = fs::current_path();
  ASSERT_EQ(kvd::makeDemoFolder((base / "second").string(), "1.00", &error), 0) << error;
  EXPECT_EQ(fs::current_path(), here);
  for (const auto& e : fs::directory_iterator(base))
    EXPECT_EQ(e.path().filename().string().find(".making-"), std::string::npos) << e.path();
}

}  // namespace
