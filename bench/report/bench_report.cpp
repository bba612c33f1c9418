// The report engine on a report of movement lines with breaks on three levels, made from a
// MIO_MAST of the system's table definition: the time to the first preview page on a (headless)
// screen, to a PDF of all pages and to the raw printer stream, with the memory the run took.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "P0glob.h"
#include "P0msg.h"
#include "platform/print/escp.h"
#include "platform/print/pdf.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"
#include "sample_report.h"

namespace {

namespace fs = std::filesystem;

// Resident memory now, in kB (/proc/self/statm).
long rssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Slips of 8 lines: customers × 2 kinds × 25 slips. 20 customers give 8,000 detail lines and
// 2,120 header and footer lines, about 200 pages of 50 body lines.
struct Folder {
  fs::path dir;
  Code4 cb;
  CodGeni ctx;
  int rows = 0;
  explicit Folder(int customers) {
    char tmpl[] = "/tmp/bench_report_XXXXXX";
    dir = mkdtemp(tmpl);
    fs::current_path(dir);
    tmpfile_dir = dir.string();
    qmt::Ui ui;
    ui.box = [](const qmt::Box&) { return qmt::IDOK; };
    qmt::setUi(ui);
    cp::setActive(cp::kBig5);
    d0init(cb);
    ctx.assignCb(&cb);
    rows = sample::fillMovements(ctx, customers, 2, 25, 8);
  }
  ~Folder() {
    code4close(&cb);
    fs::current_path("/");
    fs::remove_all(dir);
  }
};

Folder& folder(int customers) {
  static std::map<int, std::unique_ptr<Folder>> folders;
  auto& f = folders[customers];
  if (!f) f = std::make_unique<Folder>(customers);
  fs::current_path(f->dir);  // the report opens its table in the data folder
  tmpfile_dir = f->dir.string();
  return *f;
}

// Hands pages on and samples the memory at each.
class Measure : public prt::PageSink {
 public:
  explicit Measure(prt::PageSink& to) : to_(to), base_(rssKb()) {}
  bool put(const prt::Page& p) override {
    ++pages;
    peakGrowth = std::max(peakGrowth, rssKb() - base_);
    return to_.put(p);
  }
  bool finish() override { return to_.finish(); }
  const std::string& error() const override { return to_.error(); }
  int pages = 0;
  long peakGrowth = 0;

 private:
  prt::PageSink& to_;
  long base_;
};

// From command 321 to the first page drawn on the screen.
void BM_FirstPreviewPage(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  sample::MovementReport r(&f.cb, 50);
  r.open();
  for (auto _ : state) {
    term::Headless tty(100, 40);
    term::App app(tty);
    std::chrono::steady_clock::time_point start, shown;
    bool done = false;
    app.setIdle([&] {
      if (!done && r.preview()) {
        shown = std::chrono::steady_clock::now();
        done = true;
      }
    });
    tty.push(term::key(term::KeyCode::Esc));
    start = std::chrono::steady_clock::now();
    r.scrPrc();
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
  }
  state.counters["rows"] = f.rows;
}

// Every page as a PDF file, and every page as the ESC/P stream of a form printer.
template <bool kPdf>
void BM_AllPages(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  sample::MovementReport r(&f.cb, 50);
  r.open();
  std::string path = (f.dir / "all.pdf").string();
  long bytes = 0;
  int pages = 0;
  long growth = 0;
  for (auto _ : state) {
    bytes = 0;
    std::unique_ptr<prt::PageSink> out;
    if constexpr (kPdf) {
      out = std::make_unique<prt::PdfWriter>(path);
    } else {
      out = std::make_unique<prt::EscpWriter>([&](const char*, std::size_t n) {
        bytes += long(n);
        return true;
      });
    }
    Measure m(*out);
    r.genDoc();
    r.printRun(m, 1, 9999, r.reportPaper(), kPdf ? 360 : 180, kPdf ? 360 : 180);
    out.reset();
    pages = m.pages;
    state.counters["lines"] = double(r.lineTotal);
    growth = m.peakGrowth;
  }
  if constexpr (kPdf) bytes = long(fs::file_size(path));
  state.counters["rows"] = f.rows;
  state.counters["pages"] = pages;
  state.counters["bytes"] = double(bytes);
  state.counters["rss_growth_kB"] = double(growth);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_kB"] = double(ru.ru_maxrss);
}

}  // namespace

BENCHMARK(BM_FirstPreviewPage)->Arg(5)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AllPages, true)->Name("BM_PdfAllPages")->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AllPages, false)->Name("BM_EscpAllPages")->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
