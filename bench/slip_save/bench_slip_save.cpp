// The save of a 20-line sales slip on a data folder of the standard workload.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "P0glob.h"
#include "P0msg.h"
#include "dbase.h"
#include "out_mast/out_mast.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRowLen = 301;
constexpr long kRows = 1000000;

fs::path base;
bool removeBase = false;

void run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}

// The data folder: MIO_MAST from the workload, its products in MAT_MAST and COM_MAST, one
// customer; the other tables empty. Returns 20 products spread over the product list.
std::vector<std::string> prepare(Code4& cb) {
  fs::create_directories(base);
  fs::current_path(base);
  default_dir = tmpfile_dir = base.string();
  const bool fresh = !fs::exists("MIO_MAST.DBF");
  if (!fs::exists("rows.dat")) run(std::string(TB_SLIP_GEN) + " rows " + std::to_string(kRows) + " rows.dat");
  std::set<std::string> products;
  {
    std::ifstream in("rows.dat", std::ios::binary);
    std::string row(kRowLen, ' ');
    while (in.read(row.data(), kRowLen)) products.insert(row.substr(1 + 1 + 8 + 8 + 4 + 8 + 18, 18));
  }
  CodGeni ctx;
  ctx.assignCb(&cb);
  if (fresh) {
    for (auto chk : {chk_mio, chk_mat, chk_com, chk_cus}) chk(0, &ctx);
    code4accessMode(&cb, OPEN4DENY_RW);
    Data4* mio = d4open(&cb, "MIO_MAST");
    std::ifstream in("rows.dat", std::ios::binary);
    std::string row(kRowLen, ' ');
    while (in.read(row.data(), kRowLen)) {
      d4appendStart(mio, 0);
      std::memcpy(d4record(mio) + 1, row.data(), kRowLen);
      d4append(mio);
    }
    d4close(mio);
    Data4* mat = d4open(&cb, "MAT_MAST");
    Data4* com = d4open(&cb, "COM_MAST");
    for (const std::string& p : products) {
      d4appendStart(mat, 0);
      d4blank(mat);
      f4assign(d4field(mat, "MAT_NO"), p.c_str());
      f4assign(d4field(mat, "IS_STK"), "Y");
      f4assignDouble(d4field(mat, "UNIT_COST"), 12.5);
      f4assignDouble(d4field(mat, "TRA_AMOU"), 1);
      d4append(mat);
      d4appendStart(com, 0);
      d4blank(com);
      f4assign(d4field(com, "COM_NO"), p.c_str());
      f4assign(d4field(com, "MAT_NO"), p.c_str());
      d4append(com);
    }
    d4close(mat);
    d4close(com);
    Data4* cus = d4open(&cb, "CUS_MAST");
    d4appendStart(cus, 0);
    d4blank(cus);
    f4assign(d4field(cus, "CUS_NO"), "B001");
    d4append(cus);
    d4close(cus);
    code4accessMode(&cb, OPEN4DENY_NONE);
  }
  // The day counters go on from an earlier run (or case): the numbers already taken stay taken.
  std::vector<std::string> pick;
  std::size_t i = 0, step = products.size() / 20;
  for (const std::string& p : products)
    if (i++ % step == step / 2 && pick.size() < 20) pick.push_back(p);
  return pick;
}

// The window in add mode with a new slip of 20 lines typed in.
void fill(Q04& w, const std::vector<std::string>& mats, int day) {
  w.updModStr(1);
  w.intVar();
  Slip::Hed& h = w.hed;
  char d[16];
  std::snprintf(d, sizeof d, "15/01/%02d", day);
  std::snprintf(h.day, sizeof h.day, "%s", d);
  std::snprintf(h.no, sizeof h.no, "%-8s", "");
  std::snprintf(h.cus, sizeof h.cus, "B001");
  std::snprintf(h.accYm, sizeof h.accYm, "15/01");
  std::snprintf(h.thr, sizeof h.thr, "A");
  for (int l = 0; l < int(mats.size()); ++l) {
    while (l > w.allocLin) w.addOne();
    Slip::Line* v = w.line(l);
    std::snprintf(v->mat, sizeof v->mat, "%s", mats[std::size_t(l)].c_str());
    std::snprintf(v->mat1, sizeof v->mat1, "%s", mats[std::size_t(l)].c_str());
    std::snprintf(v->unit, sizeof v->unit, "1");
    v->amou = 1;
    v->price = 10;
  }
  w.lastLin = int(mats.size()) - 1;
  w.curFid = w.kNot;
}

// Argument: 0 the shared changes stay in the system's cache when their lock goes (the main
// program's default), 1 each reaches the disk first (the installation setting journal_sync=1).
void BM_SaveSlip20(benchmark::State& state) {
  Code4 cb;
  d0init(cb);
  cb.journalSync = int(state.range(0));
  const std::vector<std::string> mats = prepare(cb);
  qmt::Ui ui;
  ui.box = [](const qmt::Box& b) {
    std::fprintf(stderr, "box: %s\n", b.text.c_str());
    return int(qmt::IDOK);
  };
  ui.key = [](int) { return 27; };
  ui.status = [](const std::string&) {};
  qmt::setUi(ui);
  term::Headless screen(100, 30);
  term::App app(screen);
  Q04 w(&cb, nullptr);
  w.Create1();
  int day = 1;
  fill(w, mats, day);
  w.wrtPrc();  // the first save recomputes the workload's uncalculated lines of these products
  long saved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (++day > 28) day = 2;
    fill(w, mats, day);
    state.ResumeTiming();
    saved += w.wrtPrc();
  }
  state.counters["saved"] = double(saved);
  w.free();
}
BENCHMARK(BM_SaveSlip20)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_SaveSlip20)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  if (const char* keep = std::getenv("TB_SLIP_DIR")) {
    base = keep;
  } else {
    char tmpl[] = "/tmp/slip_save_XXXXXX";
    base = mkdtemp(tmpl);
    removeBase = true;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::current_path("/");
  if (removeBase) fs::remove_all(base);
  return 0;
}
