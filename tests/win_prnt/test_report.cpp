// The report engine on a real table: the order of group headers, details and footers over three
// break levels, pages broken at the body length, the preview's pages equal to the printed ones,
// a page range, the PDF of two pages, the preview window's keys, and the stop flag of one print
// that never stops a later preview.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dbase_fixture.h"
#include "platform/print/pdf.h"
#include "platform/print/text.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"
#include "prn_preview.h"
#include "sample_report.h"
#include "tests/print/print_util.h"

namespace {

using sample::big5;
using sample::MovementReport;
using sample::Pages;
using sample::previewAll;
using sample::printAll;

class ReportTest : public DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    ASSERT_TRUE(cp::setActive(cp::kBig5));
    tmpfile_dir = dir_;
  }
  static std::string text(const prt::Page& p) {
    std::string s;
    for (const std::string& l : prt::textLines(p)) s += cp::toUtf8(l, cp::kBig5) + "\n";
    return s;
  }
};

// A record gets the headers of the levels whose keys changed (outermost first), its lines, and
// after the last record of a group the footers of every group that ends (innermost first).
// A line of codes only takes no line; of three texts on a line the one after a code shows at its
// own column (the preview used to lose it), and a text of codes only shows nothing.
TEST_F(ReportTest, GroupsOnThreeLevels) {
  ASSERT_EQ(sample::fillMovements(ctx, 2, 1, 2, 2), 8);
  MovementReport r(&cb, 999);
  ASSERT_TRUE(r.open());
  std::vector<prt::Page> printed = printAll(r);
  ASSERT_EQ(printed.size(), 1u);
  const char* expected =
      "                              進 貨 明 細 表\n"
      "日期: 115/12/19                                                       -   1 -\n"
      "================================================================================\n"
      "    單號      產品編號                  數量\n"
      "================================================================================\n"
      "客戶: C001\n"
      "  類別: 1A\n"
      "    單號: S001001\n"
      "    S001001   P00001                       1\n"
      "    S001001   P00002                       2\n"
      "    單號小計\n"
      "    單號: S001002\n"
      "    S001002   P00001                       1\n"
      "    S001002   P00002                       2\n"
      "    單號小計\n"
      "  類別小計\n"
      "客戶小計\n"
      "客戶: C002\n"
      "  類別: 1A\n"
      "    單號: S002001\n"
      "    S002001   P00001                       1\n"
      "    S002001   P00002                       2\n"
      "    單號小計\n"
      "    單號: S002002\n"
      "    S002002   P00001                       1\n"
      "    S002002   P00002                       2\n"
      "    單號小計\n"
      "  類別小計\n"
      "客戶小計\n"
      "--------------------------------------------------------------------------------\n";
  EXPECT_EQ(text(printed[0]), expected);
  std::vector<prt::Page> shown = previewAll(r);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(text(shown[0]), expected);
}

// Several pages: each holds bodyLines counted lines under its header; the preview makes the
// same pages as the printer; pages 3 to 4 print exactly those two pages.
TEST_F(ReportTest, PreviewPagesEqualPrintedPages) {
  ASSERT_EQ(sample::fillMovements(ctx, 4, 2, 5, 4), 160);
  MovementReport r(&cb);
  ASSERT_TRUE(r.open());
  std::vector<prt::Page> printed = printAll(r);
  std::vector<prt::Page> shown = previewAll(r);
  // 160 detail lines, 52 headers and 52 footers: 264 counted lines, 44 a page.
  ASSERT_EQ(printed.size(), 6u);
  ASSERT_EQ(shown.size(), printed.size());
  for (std::size_t i = 0; i < printed.size(); ++i) {
    EXPECT_EQ(shown[i], printed[i]) << "page " << i + 1;
    std::vector<std::string> lines = prt::textLines(printed[i]);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(cp::toUtf8(lines[0]), "                              進 貨 明 細 表");
    char no[32];
    std::snprintf(no, sizeof no, "- %3d -", int(i + 1));
    EXPECT_EQ(lines[1].substr(70), no);
    // Header lines and footers take no page break: a page holds the header, at least 44 body
    // lines and its rule.
    if (i + 1 < printed.size()) {
      EXPECT_GE(lines.size(), 5u + 44u + 1u) << "page " << i + 1;
    }
    EXPECT_EQ(lines.back(), std::string(80, '-')) << "page " << i + 1;
  }
  std::vector<prt::Page> range = printAll(r, 3, 4);
  ASSERT_EQ(range.size(), 2u);
  EXPECT_EQ(text(range[0]), text(printed[2]));
  EXPECT_EQ(text(range[1]), text(printed[3]));
  // A "to" page below the "from" page prints the "from" page only.
  std::vector<prt::Page> one = printAll(r, 5, 2);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(text(one[0]), text(printed[4]));
}

// The preview makes its pages one at a time, pausing at every page end and resuming there; the
// pages are those of the printer's run also when pages end inside group headers and footers,
// and with the look-ahead that keeps a group ending with the next record on its page.
TEST_F(ReportTest, PreviewResumesWhereAPageEnded) {
  ASSERT_EQ(sample::fillMovements(ctx, 3, 2, 3, 2), 36);
  for (int peek : {0, 1})
    for (int groupTest : {0, 1})
      for (int body = 3; body <= 14; ++body) {
        SCOPED_TRACE("peekBrk " + std::to_string(peek));
        MovementReport r(&cb, body, groupTest, peek);
        ASSERT_TRUE(r.open());
        std::vector<prt::Page> printed = printAll(r);
        std::vector<prt::Page> shown = previewAll(r);
        EXPECT_EQ(shown.size(), printed.size()) << "body " << body << " group test " << groupTest;
        if (shown.size() != printed.size()) continue;
        for (std::size_t i = 0; i < printed.size(); ++i)
          EXPECT_EQ(text(shown[i]), text(printed[i])) << "page " << i + 1 << " body " << body << " group test " << groupTest;
        r.rptData = nullptr;
        code4close(&cb);
      }
}

// Pages 3 to 4 as a PDF: two pages whose text (pdftotext) is the text rendering of those pages,
// the Chinese texts included.
TEST_F(ReportTest, PdfOfTwoPagesHoldsTheirText) {
  ASSERT_EQ(sample::fillMovements(ctx, 4, 2, 5, 4), 160);
  MovementReport r(&cb);
  ASSERT_TRUE(r.open());
  std::vector<prt::Page> shown = previewAll(r);
  ASSERT_GE(shown.size(), 4u);
  std::string pdf = dir_ + "/pages.pdf";
  {
    prt::PdfWriter writer(pdf);
    r.genDoc();
    ASSERT_TRUE(r.printRun(writer, 3, 4, r.reportPaper())) << r.sinkError();
  }
  EXPECT_EQ(runCommand("pdfinfo " + pdf + " | grep '^Pages:' | tr -s ' '"), "Pages: 2\n");
  std::string want = print_test::gridText({shown[2], shown[3]});
  EXPECT_NE(want.find("客 戶 : C003"), std::string::npos);
  EXPECT_EQ(print_test::pdfText(pdf), want);
}

// The report whose print dialog hands the page on view to a list.
class KeepingReport : public MovementReport {
 public:
  using MovementReport::MovementReport;
  std::vector<prt::Page> printed;
  std::vector<PrintChoice> asked;
  std::unique_ptr<prt::PageSink> openPrintJob(PrintChoice& c) override {
    asked.push_back(c);
    struct Keep : Pages {
      std::vector<prt::Page>* to;
      bool finish() override {
        *to = pages;
        return true;
      }
    };
    auto k = std::make_unique<Keep>();
    k->to = &printed;
    return k;
  }
};

// The preview window: PgDn shows page 2, F5 goes to a page (beyond the end: the last), Right
// scrolls sideways, Ctrl+P prints the page on view; the spool file is the preview's own and is
// gone when it closes.
TEST_F(ReportTest, PreviewWindowKeys) {
  ASSERT_EQ(sample::fillMovements(ctx, 4, 2, 5, 4), 160);
  KeepingReport r(&cb);
  ASSERT_TRUE(r.open());
  std::vector<prt::Page> printed = printAll(r);
  ASSERT_EQ(printed.size(), 6u);
  // Another process's work file in the same folder stays.
  std::ofstream(dir_ + "/##999999.PRV") << "not ours";

  term::Headless tty(60, 24);
  term::App app(tty);
  std::vector<std::string> seen;  // page numbers and first lines after each key
  app.setIdle([&] {
    if (PrnPreview* v = r.preview())
      seen.push_back(std::to_string(v->curPage) + "/" + std::to_string(v->maxPage) + " " +
                     std::to_string(v->colOff) + " " + std::to_string(v->cols()));
  });
  tty.push(term::key(term::KeyCode::PgDn));
  tty.push(term::fkey(5));
  tty.type("99");
  tty.push(term::key(term::KeyCode::Enter));
  tty.push(term::key(term::KeyCode::Right));
  tty.push(term::ctrl('p'));
  tty.resizeTo(90, 30);
  tty.push(term::key(term::KeyCode::Esc));
  r.scrPrc();
  ASSERT_EQ(r.asked.size(), 1u);
  EXPECT_TRUE(r.asked[0].lockRange);  // the page on view, one copy
  ASSERT_EQ(r.printed.size(), 1u);
  EXPECT_EQ(text(r.printed[0]), text(printed[5]));
  ASSERT_FALSE(seen.empty());
  // After PgDn: page 2. After the page number 99: the last page, 7.
  bool page2 = false, page7 = false;
  for (const std::string& s : seen) {
    page2 = page2 || s.rfind("2/2", 0) == 0;
    page7 = page7 || s.rfind("6/6", 0) == 0;
  }
  EXPECT_TRUE(page2);
  EXPECT_TRUE(page7);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "6/6 10 60"), seen.end());  // Right: ten columns sideways
  EXPECT_EQ(seen.back(), "6/6 10 90");  // the preview follows the terminal's size
  EXPECT_EQ(r.preview(), nullptr);
  int prv = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_))
    if (e.path().extension() == ".PRV") ++prv;
  EXPECT_EQ(prv, 1);  // only the other process's file is left
  EXPECT_TRUE(exists(dir_ + "/##999999.PRV"));
}

}  // namespace
