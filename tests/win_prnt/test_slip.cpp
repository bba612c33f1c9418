// The slip printer: a kept printer shows no dialog, the device name of the queue decides the
// printer family, a line of codes only takes no line unless its code is closed by ";", texts
// stand at their row and column, and positions follow the pitch of the codes.
#include <gtest/gtest.h>

#include "CPrtObj.h"
#include "platform/codepage/codepage.h"
#include "platform/print/text.h"
#include "sample_report.h"

namespace {

class TestSlip : public CPrtObj {
 public:
  std::vector<bool> dialogs;
  bool cancel = false;
  std::vector<prt::Page> pages;
  struct Keep : prt::PageSink {
    std::vector<prt::Page>* to;
    std::string none;
    bool put(const prt::Page& p) override {
      to->push_back(p);
      return true;
    }
    bool finish() override { return true; }
    const std::string& error() const override { return none; }
  };
  std::unique_ptr<prt::PageSink> openPrintJob(PrintChoice& c, bool dialog) override {
    dialogs.push_back(dialog);
    if (cancel) return nullptr;
    c.dpiX = c.dpiY = 180;
    if (dialog) {
      c.device = "chosen";
      c.family = "NEC P2";
      c.driver = "escp";
    }
    auto k = std::make_unique<Keep>();
    k->to = &pages;
    return k;
  }
};

TEST(SlipPrinter, KeptPrinterAndDeviceName) {
  TestSlip s;
  term::Window owner(80, 20);
  s.create(&owner);
  s.cancel = true;
  EXPECT_EQ(s.begPrt(8.5, 5.5), -1);  // the dialog cancelled
  s.cancel = false;
  ASSERT_EQ(s.begPrt(8.5, 5.5), 0);   // chosen in the dialog, then kept
  s.endPrt();
  EXPECT_EQ(s.prtDevice, "NEC P2");
  EXPECT_TRUE(s.deviceIs("NEC"));
  EXPECT_FALSE(s.deviceIs("EPSON"));
  s.setPrtDriver("slip", "escp", "EPSON LQ-690");
  ASSERT_EQ(s.begPrt(8.5, 5.5), 0);
  s.endPrt();
  EXPECT_EQ(s.dialogs, (std::vector<bool>{true, true, false}));  // the kept printer: no dialog
  EXPECT_TRUE(s.deviceIs("EPSON"));
  s.create(&owner);  // forgets the kept printer
  EXPECT_TRUE(s.prtDevice.empty());
}

TEST(SlipPrinter, LinesAndPositions) {
  ASSERT_TRUE(cp::setActive(cp::kBig5));
  TestSlip s;
  term::Window owner(80, 20);
  s.create(&owner);
  s.setPrtDriver("slip", "escp", "EPSON");
  ASSERT_EQ(s.begPrt(8.5, 5.5), 0);
  s.StartPage();
  s.w4(s.lineNo, 0, "~w1z1x12l6g2", 0);
  EXPECT_EQ(s.advLin(), 0);  // codes only, not closed: no line
  s.w4(s.lineNo, 0, "~w1z1x12l6;", 0);
  EXPECT_EQ(s.advLin(), 1);  // closed by ";": an empty line
  EXPECT_EQ(s.getX(10, 12, 0), 180);  // ten columns are one inch at 180 dpi
  EXPECT_EQ(s.getY(6, 6, 0), 180);    // six lines are one inch
  s.w4(s.lineNo, 5, sample::big5("品名").c_str(), 0);
  s.w4(s.lineNo, 20, "~w2;AB", 0);
  EXPECT_EQ(s.advLin(), 2);
  s.EndPage();
  s.endPrt();
  ASSERT_EQ(s.pages.size(), 1u);
  std::vector<std::string> lines = prt::textLines(s.pages[0]);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "     " + sample::big5("品名") + "           AB");
  const prt::Text& ab = s.pages[0].texts.back();
  EXPECT_EQ(ab.codes.w, 2);
  // Column 20: the 9 columns up to the end of "品名" at 18 dots (180 dpi), the 11 passed after
  // the code at the double width's 30.
  EXPECT_EQ(ab.x, 9 * 18 + 11 * 30);
  EXPECT_EQ(ab.y, 30);       // the second line: 1/6 inch
}

}  // namespace
