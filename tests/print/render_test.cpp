// The page model and its renderers: geometry of the codes, text rendering, PDF, ESC/P, spool.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <sstream>

#include "platform/codepage/codepage.h"
#include "platform/print/escp.h"
#include "platform/print/pdf.h"
#include "platform/print/text.h"
#include "tests/print/print_util.h"

using namespace prt;
using namespace std::string_literals;
using print_test::TempDir;

namespace {

std::string b5(std::string_view utf8) { return cp::fromUtf8(utf8, cp::kBig5); }

// Two pages of a small report, every line made of several texts, Chinese included, as the
// report engine draws them (row, visual column, text).
std::vector<Page> samplePages() {
  struct T { int row, col; const char* text; };
  const std::vector<std::vector<T>> pages = {
      {{0, 0, "進貨明細表"}, {0, 30, "頁次:  1"},
       {1, 0, "貨品編號"}, {1, 12, "品名"}, {1, 26, " 數量"},
       {3, 2, "A001"}, {3, 12, "螺絲釘"}, {3, 26, "  120"},
       {4, 2, "B20"}, {4, 12, "墊圈"}, {4, 26, "   35"}},
      {{0, 0, "進貨明細表"}, {0, 30, "頁次:  2"},
       {1, 0, "貨品編號"}, {1, 12, "品名"}, {1, 26, " 數量"},
       {3, 2, "C3"}, {3, 12, "鐵槌"}, {3, 26, "    7"},
       {5, 12, "合計"}, {5, 26, "  162"}},
  };
  std::vector<Page> out;
  PageBuilder b(paperFor(8.5, 11, Orientation::kPortrait));
  int n = 1;
  for (const auto& texts : pages) {
    b.beginPage(Codes{}, n++);
    int row = 0;
    for (const T& t : texts) {
      while (row < t.row) b.endLine(++row);
      b.text(t.row, t.col, b5(t.text));
    }
    out.push_back(b.takePage());
  }
  return out;
}

std::vector<std::string> utf8Lines(const Page& p) {
  std::vector<std::string> out;
  for (const std::string& l : textLines(p)) out.push_back(cp::toUtf8(l, cp::kBig5));
  return out;
}

}  // namespace

TEST(PrintPaper, SizesGiveTheirPaper) {
  struct Case { double w, l; int dpi; int code, wTenth, lTenth; };
  const Case cases[] = {
      {8.5, 11, 0, kPaperLetter, 2158, 2793},
      {8.5, 12, 300, kPaperFanfold12, 2158, 3047},
      {8.27, 11.69, 0, kPaperA4, 2100, 2969},
      {14.875, 11, 0, kPaperFanfold14, 3778, 2793},
      // An odd size: A4 on a printer above 180 dpi, else its own size (truncated, not rounded).
      {8.5, 5.5, 300, kPaperA4, 2100, 2969},
      {8.5, 5.5, 180, kPaperUser, 2158, 1396},
      {8.5, 5.5, 0, kPaperUser, 2158, 1396},
  };
  for (const Case& c : cases) {
    Paper p = paperFor(c.w, c.l, Orientation::kPortrait, c.dpi);
    EXPECT_EQ(p.code, c.code) << c.w << " x " << c.l << " at " << c.dpi;
    EXPECT_EQ(p.widthTenthMm, c.wTenth) << c.w << " x " << c.l;
    EXPECT_EQ(p.lengthTenthMm, c.lTenth) << c.w << " x " << c.l;
  }
  Paper land = paperFor(8.5, 11, Orientation::kLandscape);
  EXPECT_DOUBLE_EQ(land.pageWidth(), 11);
  EXPECT_DOUBLE_EQ(land.pageHeight(), 8.5);
}

// Positions follow the pitch of the codes: the base pitch of the page plus every column and line
// passed under another pitch.
TEST(PrintGeometry, PositionsFollowThePitchOfTheCodes) {
  PageBuilder b(paperFor(8.5, 11, Orientation::kPortrait));  // 360 dpi
  Codes std1;
  b.beginPage(std1, 1);
  b.text(0, 10, "A");  // 10 columns of 0.1 inch
  Codes wide = std1;
  wide.w = 2;
  b.setCodes(wide);
  b.text(0, 20, "AB");  // double width: a column of (24 + 6) / 180 inch
  b.setCodes(std1);
  b.text(0, 22, "C");   // after two wide columns
  Codes tall = std1;
  tall.l = 24;          // a line of (24 + 24) / 180 inch
  b.setCodes(tall);
  b.endLine(1);
  b.text(1, 0, "D");
  b.setCodes(std1);
  b.endLine(2);
  b.text(2, 0, "E");
  Page p = b.takePage();
  ASSERT_EQ(p.texts.size(), 5u);
  struct Want { int x, y; double pitch; };
  const Want want[] = {
      {360, 0, 36},        // 10 × 36
      // The columns from 11 to 20 pass under the wide pitch: 20 × 36 + 9 × 24.
      {936, 0, 60},
      {936 + 120, 0, 36},  // after two columns of 60
      {0, 96, 36},         // the line under L 24: 96
      {0, 96 + 60, 36},    // then a standard line
  };
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(p.texts[i].x, want[i].x) << i;
    EXPECT_EQ(p.texts[i].y, want[i].y) << i;
    EXPECT_DOUBLE_EQ(p.texts[i].pitch, want[i].pitch) << i;
  }
  // Every byte keeps its cell on the pitch grid: at 180 dpi with X 13 the pitch is 18.5.
  PageBuilder b180(paperFor(8.5, 11, Orientation::kPortrait), 180, 180);
  Codes odd = std1;
  odd.x = 13;
  b180.beginPage(odd, 1);
  b180.text(0, 0, "ABC");
  Page q = b180.takePage();
  EXPECT_EQ(q.texts[0].byteOffsets(), (std::vector<int>{0, 18, 37}));
  // The slip layouts' positions: ten columns at extra spacing 12 on a 180-dpi printer are an
  // inch; a row at extra leading 6 is 30 dots, below the top margin.
  PageBuilder slip(paperFor(8.5, 5.5, Orientation::kPortrait), 180, 180,
                   BuilderRules{true, 12});
  slip.beginPage(std1, 1);
  EXPECT_EQ(slip.xOf(10, 12), 180);
  EXPECT_EQ(slip.yOf(2, 6), 2 * 30 + 12);
}

TEST(PrintText, LinesHoldEveryTextAtItsColumn) {
  std::vector<Page> pages = samplePages();
  EXPECT_EQ(utf8Lines(pages[0]), (std::vector<std::string>{
                                     "進貨明細表                    頁次:  1",
                                     "貨品編號    品名           數量",
                                     "",
                                     "  A001      螺絲釘          120",
                                     "  B20       墊圈             35",
                                 }));
  EXPECT_EQ(utf8Lines(pages[1]), (std::vector<std::string>{
                                     "進貨明細表                    頁次:  2",
                                     "貨品編號    品名           數量",
                                     "",
                                     "  C3        鐵槌              7",
                                     "",
                                     "            合計            162",
                                 }));
  // A later text covers an earlier one; a two-byte character it cuts leaves a blank.
  PageBuilder b(paperFor(8.5, 11, Orientation::kPortrait));
  b.beginPage(Codes{}, 1);
  b.text(0, 0, b5("中文字"));
  b.text(0, 1, "X");
  b.text(0, 4, "Y");
  EXPECT_EQ(utf8Lines(b.takePage()), (std::vector<std::string>{" X文Y"}));
  // The writer ends lines with "\n" and pages with "\f".
  std::ostringstream out;
  TextWriter w(out, true);
  Page small;
  Text total;
  total.row = 1;
  total.col = 2;
  total.bytes = b5("合計");
  small.texts.push_back(total);
  ASSERT_TRUE(w.put(small));
  ASSERT_TRUE(w.put(Page{}));
  ASSERT_TRUE(w.finish());
  EXPECT_EQ(out.str(), "\n  合計\n\f\f");
}

// The PDF holds the same text as the text rendering, each text at its column, in the embedded
// Ming font.
TEST(PrintPdf, TwoPagesReadBackAsTheirTextRendering) {
  TempDir dir;
  std::vector<Page> pages = samplePages();
  std::string path = dir.file("two.pdf");
  {
    PdfOptions po;
    po.title = "test";
    PdfWriter pdf(path, po);
    for (const Page& p : pages) ASSERT_TRUE(pdf.put(p)) << pdf.error();
    ASSERT_TRUE(pdf.finish()) << pdf.error();
  }
  std::string want =
      "進 貨 明 細 表                     頁 次 :  1\n"
      "貨 品 編 號     品 名            數 量\n"
      "  A001      螺 絲 釘           120\n"
      "  B20       墊 圈              35\n"
      "\f"
      "進 貨 明 細 表                     頁 次 :  2\n"
      "貨 品 編 號     品 名            數 量\n"
      "  C3        鐵 槌               7\n"
      "            合 計             162\n"
      "\f";
  EXPECT_EQ(print_test::gridText(pages), want);
  EXPECT_EQ(print_test::pdfText(path), want);
  std::string fonts = print_test::run("timeout 60 /usr/bin/pdffonts '" + path + "'");
  EXPECT_NE(fonts.find("UMingTW"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("yes yes"), std::string::npos) << fonts;  // embedded, subset
  std::string info = print_test::run("timeout 60 /usr/bin/pdfinfo '" + path + "'");
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;  // letter
}

// Every kind of text a page can hold draws: the vertical face, double width and height, blanks
// only, bytes the code page has no character for, a lead byte at the very end; pages of other
// sizes follow one another.
TEST(PrintPdf, AnyTextDraws) {
  TempDir dir;
  std::string path = dir.file("any.pdf");
  PdfWriter pdf(path);
  PageBuilder b(paperFor(8.5, 5.5, Orientation::kLandscape));
  Codes c;
  c.face = b5("@細明體");
  b.beginPage(c, 1);
  b.text(0, 0, b5("直書中文") + "AB");
  b.endLine(1);
  c.face = b5("細明體");
  c.w = 2;
  c.z = 2;
  b.setCodes(c);
  b.text(1, 0, b5("放大"));
  b.endLine(2);
  b.text(2, 0, "    ");
  b.endLine(3);
  b.text(3, 0, "\xfa\x40\x81");
  b.endLine(4);
  b.text(4, 0, "");
  ASSERT_TRUE(pdf.put(b.takePage())) << pdf.error();
  ASSERT_TRUE(pdf.put(samplePages()[0])) << pdf.error();
  ASSERT_TRUE(pdf.finish()) << pdf.error();
  std::string info = print_test::run("timeout 60 /usr/bin/pdfinfo -l 2 '" + path + "'");
  EXPECT_NE(info.find("Page    1 size:  396 x 612 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  612 x 792 pts"), std::string::npos) << info;
  EXPECT_NE(print_test::pdfText(path).find("放"), std::string::npos);
}

TEST(PrintEscp, SmallPageGivesItsBytes) {
  PageBuilder b(paperFor(8.5, 11, Orientation::kPortrait));
  b.beginPage(Codes{}, 1);
  b.text(0, 0, "A\x07" "B");  // a control byte of a text never reaches the printer
  b.endLine(1);
  b.text(1, 5, b5("中"));
  b.endLine(2);
  Codes wide;
  wide.w = 2;
  b.setCodes(wide);
  b.text(2, 0, "TOTAL");
  Page p = b.takePage();
  std::string out;
  EscpWriter w([&](const char* d, std::size_t n) { out.append(d, n); return true; });
  ASSERT_TRUE(w.put(p));
  ASSERT_TRUE(w.finish());
  const std::string want =
      "\x1b@"s "\x1bx\x01" "\x1b" "3\x1e"         // reset, letter quality, 1/6-inch lines
      "\x1b" "C\x42"                             // a form of 66 lines
      "\x1bW\x00" "\x1bw\x00" "\x1bg" "\x1b \x06" // single width and height, 15 cpi, + 6/180
      "\x1b$\x00\x00" "A B"
      "\r\x1bJ\x1e" "\x1b$\x1e\x00" "\xa4\xa4"   // 30/180 inch down; column 5 = 30/60 inch
      "\r\x1bJ\x1e" "\x1bW\x01" "\x1b \x03"      // double width: its spacing is doubled
      "\x1b$\x00\x00" "TOTAL"
      "\r\f";
  EXPECT_EQ(out, want);
  // A second page repeats no setting that did not change.
  out.clear();
  Page empty;
  ASSERT_TRUE(w.put(empty));
  EXPECT_EQ(out, "\r\f");
}

TEST(PrintSpool, PagesReadBackAndAFullDiskIsReported) {
  TempDir dir;
  std::vector<Page> pages = samplePages();
  Spool s;
  ASSERT_TRUE(s.create(dir.file("spool")));
  EXPECT_FALSE(Spool().create(dir.file("spool")));  // never replaces a file
  for (const Page& p : pages) ASSERT_TRUE(s.put(p));
  EXPECT_EQ(s.pages(), 2);
  Page back;
  ASSERT_TRUE(s.read(2, back));
  EXPECT_EQ(back, pages[1]);
  EXPECT_FALSE(s.read(3, back));
  std::ostringstream text;
  TextWriter tw(text);
  Spool::Reader r = s.reader(2, 2);
  ASSERT_TRUE(copyPages(r, tw));
  std::ostringstream want;
  TextWriter tw2(want);
  tw2.put(pages[1]);
  EXPECT_EQ(text.str(), want.str());

  // A damaged record is refused, never read past.
  std::string rec = encodePage(pages[0]);
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{40}, rec.size() - 1}) {
    EXPECT_FALSE(decodePage(std::string_view(rec).substr(0, cut), back)) << cut;
  }

  // A write that fails (the file may not grow) ends with an error, and the pages before it stay.
  Spool full;
  ASSERT_TRUE(full.create(dir.file("full")));
  ASSERT_TRUE(full.put(pages[0]));
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto oldSig = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim = old;
  lim.rlim_cur = 600;
  ::setrlimit(RLIMIT_FSIZE, &lim);
  bool ok = true;
  for (int i = 0; i < 5 && ok; ++i) ok = full.put(pages[1]);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldSig);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(full.error().empty());
  EXPECT_FALSE(full.put(pages[0]));  // nothing more after a failure
  ASSERT_GE(full.pages(), 1);
  ASSERT_TRUE(full.read(1, back));
  EXPECT_EQ(back, pages[0]);
  full.remove();
  EXPECT_FALSE(std::filesystem::exists(dir.file("full")));
}
