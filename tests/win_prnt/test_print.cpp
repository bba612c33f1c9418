// Printing a report through a real CUPS server to a queue that writes a file; stopping a print
// from the print-abort box (its button or closing it), which never stops a later preview; a
// spool that cannot be written ends the preview run with the write error −120.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "dbase_fixture.h"
#include "platform/print/job.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"
#include "prn_abort.h"
#include "prn_preview.h"
#include "sample_report.h"
#include "tests/print/cups_fixture.h"

namespace {

using sample::MovementReport;
using sample::previewAll;

// The job of the print dialog, as if it chose the queue and the pages; keeps the CUPS job
// number when the document is complete.
class Tap : public prt::PageSink {
 public:
  Tap(std::unique_ptr<prt::PrintJob> job, int* id, int* pages) : job_(std::move(job)), id_(id), pages_(pages) {}
  bool put(const prt::Page& p) override {
    ++*pages_;
    return job_->put(p);
  }
  bool finish() override {
    bool ok = job_->finish();
    *id_ = job_->jobId();
    return ok;
  }
  const std::string& error() const override { return job_->error(); }

 private:
  std::unique_ptr<prt::PrintJob> job_;
  int* id_;
  int* pages_;
};

class QueueReport : public MovementReport {
 public:
  QueueReport(Code4* cb, std::string queue, int from, int to)
      : MovementReport(cb), queue_(std::move(queue)), from_(from), to_(to) {}
  int jobId = 0, pagesSent = 0, dialogs = 0;
  std::unique_ptr<prt::PageSink> openPrintJob(PrintChoice& c) override {
    ++dialogs;
    c.device = queue_;
    c.family = "EPSON";
    c.fromPage = from_;
    c.toPage = to_;
    prt::Destination d;
    d.kind = prt::Destination::Kind::kQueue;
    d.queue = queue_;
    d.settings.family = "EPSON";
    prt::JobOptions o;
    o.title = "report";
    return std::make_unique<Tap>(std::make_unique<prt::PrintJob>(d, o, tmpfile_dir), &jobId, &pagesSent);
  }

 private:
  std::string queue_;
  int from_, to_;
};

class PrintTest : public DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    ASSERT_TRUE(cp::setActive(cp::kBig5));
    tmpfile_dir = dir_;
    ASSERT_EQ(sample::fillMovements(ctx, 4, 2, 5, 4), 160);
  }
};

// Command 322 to a queue, pages 2 to 3: the job arrives in the queue's file and holds exactly
// those two pages; the window keeps the queue's device name for the slip layouts.
TEST_F(PrintTest, ReportThroughCups) {
  if (!print_test::CupsServer::installed()) GTEST_SKIP() << "cupsd is not installed";
  print_test::CupsServer cups;
  cups.addQueue("rpt", "EPSON LQ-690");
  ASSERT_TRUE(cups.start()) << cups.log();
  QueueReport r(&cb, "rpt", 2, 3);
  ASSERT_TRUE(r.open());
  std::vector<prt::Page> pages = previewAll(r);
  ASSERT_EQ(pages.size(), 6u);
  r.prtPrc();
  ASSERT_GT(r.jobId, 0);
  EXPECT_EQ(r.pagesSent, 2);
  EXPECT_EQ(r.prtDevice, "EPSON");
  ASSERT_TRUE(print_test::CupsServer::waitFor([&] { return prt::jobState("rpt", r.jobId) == prt::JobState::kCompleted; }))
      << cups.log();
  std::string out = cups.output("rpt");
  EXPECT_EQ(print_test::pdfText(out), print_test::gridText({pages[1], pages[2]}));
  EXPECT_NE(print_test::run("/usr/bin/pdfinfo '" + out + "'").find("Pages:           2\n"), std::string::npos);
}

// The stop button and closing the box stop the print alike: the run ends, no job is sent; the
// next preview is not stopped by it and makes every page.
TEST_F(PrintTest, StoppedPrintDoesNotStopALaterPreview) {
  for (term::KeyCode stopKey : {term::KeyCode::Enter, term::KeyCode::Esc}) {
    SCOPED_TRACE(stopKey == term::KeyCode::Enter ? "stop button" : "box closed");
    QueueReport r(&cb, "nowhere", 1, 9999);
    ASSERT_TRUE(r.open());
    term::Headless tty(100, 30);
    term::App app(tty);
    bool boxSeen = false;
    int lastShown = 0;
    app.setIdle([&] {
      boxSeen = boxSeen || dynamic_cast<CAbPrnt*>(app.top()) != nullptr;
      if (PrnPreview* v = r.preview()) lastShown = v->curPage;
    });
    tty.push(term::key(stopKey));  // the box handles it at its first page
    r.prtPrc();
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(bUserAbort1, 1);
    EXPECT_EQ(r.jobId, 0);       // nothing was submitted
    EXPECT_LT(r.pagesSent, 6);   // the run ended early
    EXPECT_EQ(app.top(), nullptr);  // the box is gone
    tty.push(term::fkey(5));
    tty.type("99");
    tty.push(term::key(term::KeyCode::Enter));
    tty.push(term::key(term::KeyCode::Esc));
    r.scrPrc();
    EXPECT_EQ(lastShown, 6);  // the preview went on to the last page
    r.rptData = nullptr;
    code4close(&cb);
    d0init(cb);
    ctx.assignCb(&cb);
  }
}

// A spool that cannot be written (the file size limit stands in for a full disk) ends the run
// with the write error −120; the preview shows no page of it and leaves no file.
TEST_F(PrintTest, SpoolWriteFailureEndsTheRun) {
  std::vector<std::string> boxes;
  qmt::Ui ui = qmt::ui();
  ui.box = [&](const qmt::Box& b) {
    boxes.push_back(b.text);
    return qmt::IDOK;
  };
  qmt::setUi(ui);
  MovementReport r(&cb);
  ASSERT_TRUE(r.open());
  term::Headless tty(100, 30);
  term::App app(tty);
  bool previewOpened = false;
  app.setIdle([&] { previewOpened = previewOpened || r.preview() != nullptr; });
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  r.scrPrc();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_TRUE(r.spoolFailed());
  EXPECT_FALSE(previewOpened);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("-120"), std::string::npos) << boxes[0];
  for (auto& e : std::filesystem::directory_iterator(dir_)) EXPECT_NE(e.path().extension(), ".PRV");
}

}  // namespace

namespace {

// The print dialog of command 322 lists the server's queue; Enter prints all pages to it.
TEST_F(PrintTest, PrintDialogToAQueue) {
  if (!print_test::CupsServer::installed()) GTEST_SKIP() << "cupsd is not installed";
  print_test::CupsServer cups;
  cups.addQueue("only", "EPSON LQ-690");
  ASSERT_TRUE(cups.start()) << cups.log();
  MovementReport r(&cb);
  ASSERT_TRUE(r.open());
  std::vector<prt::Page> pages = previewAll(r);
  term::Headless tty(100, 30);
  term::App app(tty);
  tty.push(term::key(term::KeyCode::Enter));
  r.prtPrc();
  EXPECT_EQ(r.prtPort, "only");
  ASSERT_TRUE(print_test::CupsServer::waitFor([&] {
    std::vector<std::string> f = {cups.output("only")};
    return std::filesystem::exists(f[0]) && print_test::pdfText(f[0]) == print_test::gridText(pages);
  })) << cups.log();
}

}  // namespace
