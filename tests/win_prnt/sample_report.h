// A report of movement lines with breaks on three levels (customer, kind of slip, slip), built on
// WinPrnt as the report modules are, over a MIO_MAST made with the system's table definition.
// Shared by the report tests and the report benchmark.
#pragma once

#include <cstdio>
#include <string>

#include "CodGeni.h"
#include "Win_prnt.h"
#include "dbase.h"
#include "platform/codepage/codepage.h"

namespace sample {

inline std::string big5(const char* utf8) { return cp::fromUtf8(utf8, cp::kBig5); }

// Rows: customers × kinds × slips × lines; customer c is "C" and three digits, kind "1A" or
// "2B", slip "S" + customer + kind + two digits, product "P" + line number.
inline int fillMovements(CodGeni& ctx, int customers, int kinds, int slips, int lines) {
  if (chk_mio(0, &ctx) != 0) return -1;
  if (ctx.net_use2("MIO_MAST", "tests\\win_prnt", __LINE__) != 0) return -1;
  Data4* d = ctx.curData();
  const char* kindCodes[] = {"1A", "2B", "3C", "4D"};
  int n = 0;
  char t[32];
  for (int c = 1; c <= customers; ++c)
    for (int k = 0; k < kinds; ++k)
      for (int s = 1; s <= slips; ++s)
        for (int l = 1; l <= lines; ++l) {
          d4appendStart(d, 0);
          d4blank(d);
          f4assign(d4field(d, "IS_CUS"), "1");
          std::snprintf(t, sizeof t, "C%03d", c);
          f4assign(d4field(d, "CUS_NO"), t);
          f4assign(d4field(d, "IO_C"), std::string(1, kindCodes[k][0]).c_str());
          f4assign(d4field(d, "WAY_C"), std::string(1, kindCodes[k][1]).c_str());
          std::snprintf(t, sizeof t, "S%03d%d%02d", c, k, s);
          f4assign(d4field(d, "MIO_NO"), t);
          f4assign(d4field(d, "MIO_DAY"), "20261219");
          std::snprintf(t, sizeof t, "%02d", l);
          f4assign(d4field(d, "SEQ_NO"), t);
          std::snprintf(t, sizeof t, "P%05d", l);
          f4assign(d4field(d, "MAT_NO1"), t);
          f4assign(d4field(d, "MAT_NO"), t);
          f4assignDouble(d4field(d, "AMOU"), l);
          if (d4append(d) != 0) return -1;
          ++n;
        }
  d4close(d);
  return n;
}

class MovementReport : public WinPrnt {
 public:
  // groupLineTest: how group headers and footers end their lines, advLin(0) (no page break in
  // them) or advLin(1) (a page may end inside them).
  // peek: peekBrk, a full page keeps a group that ends with the next record.
  explicit MovementReport(Code4* cb, int bodyLinesOfPage = 44, int groupLineTest = 0, int peek = 0)
      : WinPrnt(413, nullptr, 80, 20, 9, 5, 4, 0, 413), bodyLines_(bodyLinesOfPage), groupTest_(groupLineTest),
        peek_(peek) {
    assignCb(cb);
  }

  // The window's set-up as a module's Create1 does it; false when the table does not open.
  bool open() {
    Create1();
    brkLevels = 3;
    peekBrk = peek_;
    pagWidth = 8.5;
    pagLength = 11;
    pageLens = 66;
    pageChars = 85;
    bodyLines = bodyLines_;
    lastCols = 100;
    orientation = 1;
    if (net_use2("MIO_MAST", "tests\\win_prnt", __LINE__) != 0) return false;
    order("MIO_CUSI");
    rptData = cur_data;
    return true;
  }

  int genDoc() override {
    d4top(rptData);
    return d4eof(rptData) ? 0 : 1;
  }
  std::string breakKey(int level) override {
    switch (level) {
      case 1: return field("CUS_NO");
      case 2: return field("IO_C") + field("WAY_C");
      case 3: return field("MIO_NO");
    }
    return {};
  }
  int chkOver() override { return stdChkOver(); }
  void report() override { stdReport(); }

  void pgeHdr() override {
    pgeHdrStart();
    line("~w1z1x12l6");  // codes only: takes no line
    line(big5("進 貨 明 細 表"), 30);
    char t[16];
    std::snprintf(t, sizeof t, "- %3d -", pageNo);
    w4(curRow, 0, (big5("日期: ") + "115/12/19").c_str(), 0);
    line(t, 70);
    line(std::string(80, '='));
    w4(curRow, 4, big5("單號").c_str(), 0);
    w4(curRow, 14, big5("產品編號").c_str(), 0);
    line(big5("數量"), 40);
    line(std::string(80, '='));
    pgeHdrEnd();
  }
  void brkHdr1(int) override {
    switch (brkLev) {
      case 1: counted(big5("客戶: ") + breakKey(1), 0, groupTest_); break;
      case 2: counted(big5("類別: ") + breakKey(2), 2, groupTest_); break;
      case 3: counted(big5("單號: ") + breakKey(3), 4, groupTest_); break;
    }
  }
  void detail() override {
    ++linCount;
    w4(curRow, 4, field("MIO_NO").c_str(), 0);
    w4(curRow, 14, field("MAT_NO").c_str(), 0);
    // A text with a code after another text on the same line: both show, at their columns.
    char t[32];
    std::snprintf(t, sizeof t, "~z1;%4.0f", f4double(d4field(rptData, "AMOU")));
    w4(curRow, 40, t, 0);
    w4(curRow, 60, "~w1;", 0);
    advLin(1);
    firstDtl = 0;
  }
  void brkFtr() override {
    if (stopPrt) return;
    static const char* const kWhat[] = {"", "客戶小計", "類別小計", "單號小計"};
    if (brkLev >= 1 && brkLev <= 3) counted(big5(kWhat[brkLev]), 2 * brkLev - 2, groupTest_);
  }
  void pgeFtr() override {
    if (ftrDone) return;
    w4(curRow, 0, std::string(80, '-').c_str(), 0);
    advLin(0);
    ftrDone = 1;
  }
  void endRpt() override {
    w4(curRow, 0, "~w1z1x12l6;", 0);
    if (!toPrinter) advPge();
  }

 private:
  std::string field(const char* name) {
    Field4* f = d4field(rptData, name);
    std::string s(f4ptr(f), f4len(f));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  void line(const std::string& text, int col = 0) {
    w4(curRow, col, text.c_str(), 0);
    advLin(0);
  }
  // A counted line of a group header or footer.
  void counted(const std::string& text, int col = 0, int test = 0) {
    ++linCount;
    w4(curRow, col, text.c_str(), 0);
    advLin(test);
  }
  int bodyLines_;
  int groupTest_;
  int peek_;
};

// Every page of a preview run of the report, made page by page through a spool in the working
// folder.
inline std::vector<prt::Page> previewAll(WinPrnt& r) {
  std::vector<prt::Page> out;
  prt::Spool spool;
  if (!spool.create("preview.spool")) return out;
  r.genDoc();
  r.previewStart(spool, r.reportPaper());
  r.previewPages(9999);
  for (int n = 1; n <= spool.pages(); ++n) {
    out.emplace_back();
    spool.read(n, out.back());
  }
  r.previewEnd();
  spool.remove();
  return out;
}

// Collects the pages of a run.
class Pages : public prt::PageSink {
 public:
  std::vector<prt::Page> pages;
  bool put(const prt::Page& p) override {
    pages.push_back(p);
    return true;
  }
  bool finish() override { return true; }
  const std::string& error() const override { return error_; }

 private:
  std::string error_;
};

// The pages of a printer run of pages from … to.
inline std::vector<prt::Page> printAll(WinPrnt& r, int from = 1, int to = 9999) {
  Pages sink;
  r.genDoc();
  r.printRun(sink, from, to, r.reportPaper());
  return sink.pages;
}

}  // namespace sample
