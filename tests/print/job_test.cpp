// Print jobs: to a PDF file, and through a real CUPS server to queues that write files.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/codepage/codepage.h"
#include "platform/print/job.h"
#include "platform/print/queues.h"
#include "tests/print/cups_fixture.h"

using namespace prt;
using namespace std::string_literals;
using print_test::CupsServer;
using print_test::TempDir;

namespace {

// Pages 1 … n, each with one line "第n頁 PAGE n".
std::vector<Page> numbered(int n, const Paper& paper) {
  std::vector<Page> out;
  PageBuilder b(paper);
  for (int i = 1; i <= n; ++i) {
    b.beginPage(Codes{}, i);
    b.text(0, 0, cp::fromUtf8("第" + std::to_string(i) + "頁", cp::kBig5));
    b.text(0, 10, "PAGE " + std::to_string(i));
    out.push_back(b.takePage());
  }
  return out;
}

Destination pdfFile(const std::string& path) {
  Destination d;
  d.kind = Destination::Kind::kPdfFile;
  d.path = path;
  return d;
}

Destination queue(const std::string& name, const std::string& family, Format format) {
  Destination d;
  d.kind = Destination::Kind::kQueue;
  d.queue = name;
  d.settings.family = family;
  d.settings.format = format;
  d.settings.dpi = format == Format::kEscp ? 180 : 360;
  return d;
}

JobOptions options(const std::string& title, int copies = 1, int from = 1, int to = 0) {
  JobOptions o;
  o.title = title;
  o.copies = copies;
  o.fromPage = from;
  o.toPage = to;
  return o;
}

std::size_t filesIn(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

}  // namespace

TEST(PrintJob, PdfFileTakesItsNameOnlyWhenComplete) {
  TempDir dir;
  std::string path = dir.file("report.pdf");
  std::ofstream(path) << "old";
  std::vector<Page> pages = numbered(3, paperFor(8.5, 11, Orientation::kPortrait));
  {
    // Stopped half-way: the old file stays as it was, and no partial file is left.
    PrintJob job(pdfFile(path), JobOptions{});
    ASSERT_TRUE(job.put(pages[0])) << job.error();
    EXPECT_EQ(filesIn(dir.path()), 2u);
    ASSERT_TRUE(job.cancel());
    EXPECT_FALSE(job.put(pages[1]));
    EXPECT_FALSE(job.finish());
  }
  EXPECT_EQ(print_test::readFile(path), "old");
  EXPECT_EQ(filesIn(dir.path()), 1u);
  {
    PrintJob job(pdfFile(path),
                 options("", 1, 2, 3));
    for (const Page& p : pages) ASSERT_TRUE(job.put(p)) << job.error();
    ASSERT_TRUE(job.finish()) << job.error();
    EXPECT_EQ(job.pagesRendered(), 2);
  }
  EXPECT_EQ(print_test::pdfText(path), "第 2頁      PAGE 2\n\f第 3頁      PAGE 3\n\f");
  EXPECT_EQ(filesIn(dir.path()), 1u);
  // A folder that cannot take the file: a clear error, nothing written.
  PrintJob bad(pdfFile(dir.file("no/such.pdf")),
               JobOptions{});
  EXPECT_FALSE(bad.put(pages[0]));
  EXPECT_FALSE(bad.error().empty());
}

// A print server that does not answer is an error the user can read, and leaves no file behind.
TEST(PrintJob, ServerThatDoesNotAnswerIsAnError) {
  TempDir dir;
  setServer(dir.file("no-such.sock"));
  std::vector<QueueInfo> qs;
  std::string err;
  EXPECT_FALSE(listQueues(qs, err));
  EXPECT_NE(err.find("does not answer"), std::string::npos) << err;
  PrintJob job(queue("laser", "NEC", Format::kPdf), options("x"), dir.path());
  ASSERT_TRUE(job.put(numbered(1, paperFor(8.5, 11, Orientation::kPortrait))[0]));
  EXPECT_FALSE(job.finish());
  EXPECT_FALSE(job.error().empty());
  EXPECT_EQ(job.jobId(), 0);
  EXPECT_EQ(filesIn(dir.path()), 0u);
  setServer("");
}

class PrintCups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CupsServer::installed()) GTEST_SKIP() << "cupsd is not installed";
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    cups_.addQueue("form", "EPSON LQ-690");
    cups_.addQueue("laser", "NEC MultiWriter 8600");
    cups_.addQueue("held", "EPSON LQ-2090", true);
    ASSERT_TRUE(cups_.start()) << cups_.log();
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  static QueueInfo find(const std::vector<QueueInfo>& qs, const std::string& name) {
    for (const QueueInfo& q : qs)
      if (q.name == name) return q;
    return {};
  }
  bool waitDone(const std::string& queue, int id) {
    return CupsServer::waitFor([&] { return jobDone(jobState(queue, id)); });
  }

  TempDir config_;
  CupsServer cups_;
};

TEST_F(PrintCups, QueuesAreListedWithTheFamilyTheProfileKeeps) {
  std::vector<QueueInfo> qs;
  std::string err;
  ASSERT_TRUE(listQueues(qs, err)) << err;
  ASSERT_EQ(qs.size(), 3u);
  QueueInfo form = find(qs, "form"), held = find(qs, "held");
  EXPECT_EQ(form.makeModel, "EPSON LQ-690");
  EXPECT_FALSE(form.raw);
  EXPECT_TRUE(held.stopped);
  // By default the family is the make and model; the profile keeps what the user sets.
  QueueSettings s = queueSettings("tbtest", form);
  EXPECT_EQ(s.family, "EPSON LQ-690");
  EXPECT_EQ(s.format, Format::kPdf);
  EXPECT_EQ(s.dpi, 360);
  ASSERT_TRUE(saveQueueSettings("tbtest", "form", {"NEC", Format::kEscp, 180}).ok);
  s = queueSettings("tbtest", form);
  EXPECT_EQ(s.family, "NEC");
  EXPECT_EQ(s.format, Format::kEscp);
  EXPECT_EQ(s.dpi, 180);
  EXPECT_TRUE(familyIs(s.family, "NEC"));
  EXPECT_FALSE(familyIs(s.family, "EPSON"));
  EXPECT_FALSE(familyIs("", "EPSON"));
}

TEST_F(PrintCups, JobsArriveWithTheirPagesAndCopies) {
  std::vector<Page> pages = numbered(4, paperFor(8.5, 11, Orientation::kPortrait));
  // A PDF job of pages 2 to 3.
  PrintJob pdf(queue("laser", "NEC", Format::kPdf),
               options("stock list", 1, 2, 3),
               cups_.dir().path());
  for (const Page& p : pages) ASSERT_TRUE(pdf.put(p)) << pdf.error();
  ASSERT_TRUE(pdf.finish()) << pdf.error();
  ASSERT_GT(pdf.jobId(), 0);
  ASSERT_TRUE(waitDone("laser", pdf.jobId())) << cups_.log();
  EXPECT_EQ(jobState("laser", pdf.jobId()), JobState::kCompleted);
  EXPECT_EQ(print_test::pdfText(cups_.output("laser")),
            "第 2頁      PAGE 2\n\f第 3頁      PAGE 3\n\f");

  // A raw job of one slip page in two copies: the printer codes arrive twice, as they were sent.
  Paper slip = paperFor(8.5, 5.5, Orientation::kPortrait);
  PageBuilder b(slip);
  b.beginPage(Codes{}, 1);
  b.text(0, 0, "SLIP 1");
  PrintJob raw(queue("form", "EPSON", Format::kEscp),
               options("slip", 2), cups_.dir().path());
  ASSERT_TRUE(raw.put(b.takePage()));
  ASSERT_TRUE(raw.finish()) << raw.error();
  ASSERT_TRUE(waitDone("form", raw.jobId())) << cups_.log();
  const std::string once =
      "\x1b@\x1bx\x01\x1b" "3\x1e\x1b" "C\x21"  // a form of 33 lines: 5.5 inches
      "\x1bW\x00\x1bw\x00\x1bg\x1b \x06\x1b$\x00\x00" "SLIP 1\r\f"s;
  EXPECT_EQ(print_test::readFile(cups_.output("form")), once + once);
  // The job's own files are gone once the server has the jobs.
  for (auto& e : std::filesystem::directory_iterator(cups_.dir().path()))
    EXPECT_EQ(e.path().filename().string().rfind("tbprint-", 0), std::string::npos) << e.path();
}

TEST_F(PrintCups, CancelledJobPrintsNothing) {
  std::vector<Page> pages = numbered(2, paperFor(8.5, 11, Orientation::kPortrait));
  PrintJob job(queue("held", "EPSON", Format::kPdf),
               options("held"), cups_.dir().path());
  for (const Page& p : pages) ASSERT_TRUE(job.put(p));
  ASSERT_TRUE(job.finish()) << job.error();
  ASSERT_TRUE(CupsServer::waitFor([&] { return jobState("held", job.jobId()) == JobState::kPending; }));
  ASSERT_TRUE(job.cancel()) << job.error();
  ASSERT_TRUE(waitDone("held", job.jobId()));
  EXPECT_EQ(jobState("held", job.jobId()), JobState::kCanceled);
  EXPECT_FALSE(std::filesystem::exists(cups_.output("held")));
  // Stopped before it was complete: no job reaches the server at all.
  PrintJob early(queue("laser", "NEC", Format::kPdf),
                 JobOptions{}, cups_.dir().path());
  ASSERT_TRUE(early.put(pages[0]));
  ASSERT_TRUE(early.cancel());
  EXPECT_EQ(early.jobId(), 0);
  EXPECT_FALSE(std::filesystem::exists(cups_.output("laser")));
}
