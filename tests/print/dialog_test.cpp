// The print dialog on the headless terminal: every choice by keys.
#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"
#include "platform/print/dialog.h"
#include "platform/profile/profile.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"
#include "tests/print/print_util.h"

using namespace prt;
using term::App;
using term::Headless;
using term::KeyCode;

namespace {

class PrintDialog : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  std::vector<QueueInfo> queues() const {
    return {{"form", "Slip printer", "EPSON LQ-690", true, false, false},
            {"laser", "", "NEC MultiWriter", false, false, false}};
  }
  std::string screen() const { return term_.screen().text(); }

  print_test::TempDir config_;
  Headless term_{80, 24};
  App app_{term_};
};

}  // namespace

TEST_F(PrintDialog, PdfFileWithRangeAndCopiesByKeys) {
  PrintChoice c;
  c.destination.kind = Destination::Kind::kQueue;  // no kept printer: the default queue
  term_.push(term::key(KeyCode::Down));
  term_.push(term::key(KeyCode::Down));  // "PDF file", the last choice
  term_.push(term::key(KeyCode::Tab));
  term_.type("out.pdf");
  term_.push(term::key(KeyCode::Tab));   // device name and format are off for a file
  term_.type("3");
  term_.push(term::key(KeyCode::Tab));
  term_.type("4");
  term_.push(term::key(KeyCode::Tab));
  term_.type("2");
  std::string shown;
  app_.setIdle([&] { shown = term_.screen().text(); });
  term_.push(term::key(KeyCode::Enter));
  ASSERT_TRUE(printDialog(app_, "tbtest", queues(), c));
  EXPECT_EQ(c.destination.kind, Destination::Kind::kPdfFile);
  EXPECT_EQ(c.destination.path, "out.pdf");
  EXPECT_EQ(c.destination.deviceName(), "");
  EXPECT_EQ(c.options.fromPage, 3);
  EXPECT_EQ(c.options.toPage, 4);
  EXPECT_EQ(c.options.copies, 2);
  for (const char* want : {"印表機  :", "PDF file", "out.pdf", "列印範圍: 從", "份數    :",
                           "Enter確定", "F2列印", "Esc取消"})
    EXPECT_NE(shown.find(want), std::string::npos) << want << "\n" << shown;
}

TEST_F(PrintDialog, KeptPrinterIsPresetAndItsSettingsAreKept) {
  PrintChoice c;
  c.destination.kind = Destination::Kind::kQueue;
  c.destination.queue = "laser";
  c.options.fromPage = 5;
  c.options.toPage = 2;  // a "to" page below the "from" page prints the "from" page only
  std::string shown;
  app_.setIdle([&] { shown = term_.screen().text(); });
  term_.push(term::fkey(2));
  ASSERT_TRUE(printDialog(app_, "tbtest", queues(), c));
  EXPECT_NE(shown.find("laser"), std::string::npos) << shown;
  EXPECT_NE(shown.find("NEC MultiWriter"), std::string::npos) << shown;
  EXPECT_EQ(c.destination.kind, Destination::Kind::kQueue);
  EXPECT_EQ(c.destination.queue, "laser");
  EXPECT_EQ(c.destination.deviceName(), "NEC MultiWriter");
  EXPECT_TRUE(familyIs(c.destination.deviceName(), "NEC"));
  EXPECT_EQ(c.options.fromPage, 5);
  EXPECT_EQ(c.options.toPage, 5);
  EXPECT_EQ(prof::profileString("tbtest", "printer.laser", "family", ""), "NEC MultiWriter");
  EXPECT_EQ(prof::profileString("tbtest", "printer.laser", "format", ""), "pdf");

  // The device name typed for a queue is what the slips test from then on.
  PrintChoice d;
  d.destination.kind = Destination::Kind::kQueue;
  d.destination.queue = "form";
  term_.push(term::key(KeyCode::Tab));  // the file name is off for a queue: the device name
  for (int i = 0; i < 20; ++i) term_.push(term::key(KeyCode::Backspace));
  term_.push(term::key(KeyCode::End));
  for (int i = 0; i < 20; ++i) term_.push(term::key(KeyCode::Backspace));
  term_.type("NEC P2");
  term_.push(term::key(KeyCode::Tab));
  term_.push(term::key(KeyCode::Down));  // the format: ESC/P
  term_.push(term::key(KeyCode::Enter));
  ASSERT_TRUE(printDialog(app_, "tbtest", queues(), d));
  EXPECT_EQ(d.destination.deviceName(), "NEC P2");
  EXPECT_EQ(d.destination.settings.format, Format::kEscp);
  EXPECT_EQ(d.destination.settings.dpi, 180);
  QueueSettings s = queueSettings("tbtest", queues()[0]);
  EXPECT_EQ(s.family, "NEC P2");
  EXPECT_EQ(s.format, Format::kEscp);
}

TEST_F(PrintDialog, CancelAndMissingFileNameChangeNothing) {
  PrintChoice c;
  c.destination.kind = Destination::Kind::kPdfFile;  // no queues: only the file
  c.options.copies = 1;
  std::string shown;
  app_.setIdle([&] { shown = term_.screen().text(); });
  term_.push(term::key(KeyCode::Tab));
  term_.push(term::key(KeyCode::Esc));  // cancels
  EXPECT_FALSE(printDialog(app_, "tbtest", {}, c, "the print server does not answer"));
  EXPECT_NE(shown.find("the print server does not answer"), std::string::npos) << shown;

  term_.push(term::key(KeyCode::Enter));  // no file name: a message, the dialog stays
  shown.clear();
  app_.setIdle([&] { shown += term_.screen().text(); });
  term_.push(term::key(KeyCode::Enter));  // the message box's OK
  term_.push(term::key(KeyCode::Esc));    // cancels the dialog
  EXPECT_FALSE(printDialog(app_, "tbtest", {}, c));
  EXPECT_NE(shown.find("請輸入檔案名稱!"), std::string::npos) << shown;
  EXPECT_EQ(c.destination.kind, Destination::Kind::kPdfFile);
  EXPECT_EQ(c.destination.path, "");
  EXPECT_EQ(c.options.copies, 1);
}

TEST_F(PrintDialog, PageOnViewKeepsItsRangeAndOneCopy) {
  PrintChoice c;
  c.destination.kind = Destination::Kind::kQueue;
  c.options.fromPage = c.options.toPage = 7;
  c.options.copies = 1;
  c.lockRange = true;
  // Device name, format, then the OK button: range and copies take no focus.
  for (int i = 0; i < 3; ++i) term_.push(term::key(KeyCode::Tab));
  term_.type("9");
  term_.push(term::key(KeyCode::Enter));
  ASSERT_TRUE(printDialog(app_, "tbtest", queues(), c));
  EXPECT_EQ(c.destination.queue, "form");  // the default queue
  EXPECT_EQ(c.options.fromPage, 7);
  EXPECT_EQ(c.options.toPage, 7);
  EXPECT_EQ(c.options.copies, 1);
}
