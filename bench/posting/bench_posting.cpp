// Posting procedures on data folders of the standard workload.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "GetNo00.h"
#include "P0glob.h"
#include "dbase.h"
#include "stkcur00.h"
#include "updmio00.h"

namespace {

namespace fs = std::filesystem;
// Length of one row in rows.dat. A row holds no deletion flag, so load() copies it to the record
// from byte 1 on.
constexpr int kRowLen = 301;

// Built up in the constructor while it reads rows.dat; the record numbers let a benchmark go
// straight to one line of the product.
struct ProductLines {
  std::string code;
  std::vector<std::pair<std::string, long>> lines;  // (MIO_DAY, record), in ledger order
};

// One data folder: MIO_MAST loaded from the workload, MAT_MAST with its products, AUT_MAST.
struct Folder {
  fs::path dir;
  Code4 cb;
  CodGeni ctx;
  std::vector<ProductLines> busiest;  // the products with the most lines, most first
  std::vector<std::string> seekKeys;  // MAT_NO1 (18) + CCYYMMDD

  // Changes the working directory to the data folder, and the relative file and table names used
  // from here on depend on that.
  Folder(const fs::path& base, long rows) : dir(base / ("mio_" + std::to_string(rows))) {
    const bool fresh = !fs::exists(dir / "MIO_MAST.DBF");
    fs::create_directories(dir);
    fs::current_path(dir);
    const std::string dat = "rows.dat", keys = "seek.keys";
    if (!fs::exists(dat)) run(std::string(TB_POSTING_GEN) + " rows " + std::to_string(rows) + " " + dat);
    if (!fs::exists(keys)) run(std::string(TB_POSTING_GEN) + " seeks 100000 " + keys);
    d0init(cb);
    ctx.assignCb(&cb);
    std::map<std::string, ProductLines> byProduct;
    std::ifstream in(dat, std::ios::binary);
    std::string row(kRowLen, ' ');
    // Records count from 1 in file order. load() appends the same rows in the same order to the
    // new table, so rec is also the number d4go needs later.
    for (long rec = 1; in.read(row.data(), kRowLen); ++rec) {
      // The widths before the product add up to 48, so it takes bytes 48 to 65; the day takes
      // bytes 10 to 17.
      std::string mat = row.substr(1 + 1 + 8 + 8 + 4 + 8 + 18, 18), day = row.substr(1 + 1 + 8, 8);
      auto& p = byProduct[mat];
      p.code = mat;
      p.lines.emplace_back(day, rec);
    }
    // Must come before the tables are opened for sharing below, as load() opens them exclusively.
    if (fresh) load(dat, byProduct);
    for (auto& [code, p] : byProduct) {
      // A stable sort keeps lines of the same day in record order.
      std::stable_sort(p.lines.begin(), p.lines.end(), [](auto& a, auto& b) { return a.first < b.first; });
      busiest.push_back(std::move(p));
    }
    std::sort(busiest.begin(), busiest.end(), [](auto& a, auto& b) { return a.lines.size() > b.lines.size(); });
    busiest.resize(std::min<size_t>(busiest.size(), 20));
    std::ifstream k(keys, std::ios::binary);
    std::string key(26, ' ');
    while (k.read(key.data(), 26)) seekKeys.push_back(key);
    // The day counters start empty every run.
    fs::remove("AUT_MAST.DBF");
    fs::remove("AUT_MAST.CDX");
    chk_aut(0, &ctx);
    // These stay open until the destructor; BM_UpdMio00 fetches MIO_MAST by name from cb.
    for (const char* t : {"MAT_MAST", "MIO_MAST", "AUT_MAST"}) ctx.net_use2(t, "bench", __LINE__);
  }
  ~Folder() { code4close(&cb); }

  static void run(const std::string& cmd) {
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
  }
  // Fills the tables under exclusive access, then sets the mode back so that later opens are
  // shared. The mode counts only for tables opened after it is set.
  void load(const std::string& dat, const std::map<std::string, ProductLines>& products) {
    for (auto chk : {chk_mio, chk_mat, chk_aut}) chk(0, &ctx);
    code4accessMode(&cb, OPEN4DENY_RW);
    Data4* mio = d4open(&cb, "MIO_MAST");
    std::ifstream in(dat, std::ios::binary);
    std::string row(kRowLen, ' ');
    while (in.read(row.data(), kRowLen)) {
      d4appendStart(mio, 0);
      std::memcpy(d4record(mio) + 1, row.data(), kRowLen);
      d4append(mio);
    }
    d4close(mio);
    Data4* mat = d4open(&cb, "MAT_MAST");
    for (auto& [code, p] : products) {
      d4appendStart(mat, 0);
      // Only three fields are assigned, so the rest of the record is blanked first.
      d4blank(mat);
      f4assign(d4field(mat, "MAT_NO"), code.c_str());
      f4assign(d4field(mat, "IS_STK"), "Y");
      f4assignDouble(d4field(mat, "UNIT_COST"), 12.5);
      d4append(mat);
    }
    d4close(mat);
    code4accessMode(&cb, OPEN4DENY_NONE);
  }
};

fs::path base;
Folder* folder = nullptr;

// The data folder of that many lines, opened on first use (one at a time: the benchmarks of one
// size run together, in the order they were registered).
void use(long rows) {
  // The folder's name carries its size, so mio_100000 is reused for 100000 rows and replaced for
  // 1000000. The old one is deleted first, which closes its tables.
  if (folder && folder->dir.filename() == "mio_" + std::to_string(rows)) return;
  delete folder;
  folder = new Folder(base, rows);
}

void recalc(const std::string& mat) {
  UpdMio00 u;
  u.assignCb(&folder->cb);
  u.assignMatNo(mat.c_str());
  u.process();
}

// One changed line of a busy product, `from` lines before its last: the recalculation walks the
// lines from that line's day on.
void BM_UpdMio00(benchmark::State& state) {
  use(state.range(2));
  const ProductLines& p = folder->busiest.at(state.range(1));
  // A product with 300 lines turns a request for 1000 into 300, which picks its first line.
  const size_t from = std::min<size_t>(state.range(0), p.lines.size());
  const auto [day, rec] = p.lines[p.lines.size() - from];
  size_t walked = 0;
  // Counts whole days: with days 1, 2, 2, 3 and from = 2 the second line of day 2 is picked, yet 3
  // lines count as walked.
  for (auto& l : p.lines) walked += l.first >= day;
  Data4* mio = code4data(&folder->cb, "MIO_MAST");
  // One run outside the timing, so that work left over from loading does not fall on the first
  // iteration.
  recalc(p.code);
  for (auto _ : state) {
    d4tagSelect(mio, nullptr);
    d4go(mio, rec);
    f4assign(d4field(mio, "CAL_C"), " ");
    d4write(mio, rec);
    recalc(p.code);
  }
  state.counters["lines"] = static_cast<double>(walked);
  state.counters["product_lines"] = static_cast<double>(p.lines.size());
  // The inverted rate gives time per line: 100 lines over 50 iterations in 0.01 s is 0.005 / 0.01
  // = 0.5, inverted 2 microseconds.
  state.counters["us_per_line"] = benchmark::Counter(static_cast<double>(walked) * state.iterations() / 1e6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Numbers of one kind word, 900 a day over successive days (the counter of each run goes on where
// the last run left it, so no day reaches its limit).
void BM_GetNo00(benchmark::State& state) {
  use(state.range(0));
  static long i = 0;
  const long first = date4long("20300101");
  for (auto _ : state) {
    char day[9];
    // The division uses the old value of i: 0 to 899 give the first day, 900 the next.
    date4assign(day, first + i++ / 900);
    // date4assign writes eight characters and no terminator.
    day[8] = 0;
    GetNo00 g;
    g.assignCb(&folder->cb);
    g.assignNoDay("X0101");
    g.assignAUT_NO("OUT");
    g.assignAUT_DAY(day);
    benchmark::DoNotOptimize(g.process());
  }
}

void BM_StkCurStat00(benchmark::State& state) {
  use(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const std::string& key = folder->seekKeys[i++ % folder->seekKeys.size()];
    char roc[16];
    // Year less 1911, last two digits: 20150107 gives 104, then "04/01/07".
    std::snprintf(roc, sizeof roc, "%02d/%s/%s", (std::stoi(key.substr(18, 4)) - 1911) % 100,
                  key.substr(22, 2).c_str(), key.substr(24, 2).c_str());
    StkCurStat00 s;
    s.assignCb(&folder->cb);
    s.assignMatNo(key.substr(0, 18).c_str());
    s.assignMioDay(roc);
    s.process();
    benchmark::DoNotOptimize(s.getCurAmou());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* keep = std::getenv("TB_POSTING_DIR");
  char tmpl[] = "/tmp/bench_posting_XXXXXX";
  // mkdtemp writes the final name into tmpl, so that must be a writable array.
  base = keep ? fs::path(keep) : fs::path(mkdtemp(tmpl));
  const fs::path start = fs::current_path();
  for (long rows : {100000L, 1000000L}) {
    const std::string n = "/" + std::to_string(rows) + "_lines";
    for (long product : {0L, 10L})
      for (long from : {10L, 100L, 1000L})
        benchmark::RegisterBenchmark(("UpdMio00" + n).c_str(), BM_UpdMio00)
            ->Args({from, product, rows})
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("GetNo00" + n).c_str(), BM_GetNo00)->Arg(rows)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("StkCurStat00" + n).c_str(), BM_StkCurStat00)->Arg(rows)->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  // Closes the tables before their folder is left and, unless it is kept, removed.
  delete folder;
  fs::current_path(start);
  if (!keep) fs::remove_all(base);
  benchmark::Shutdown();
  return 0;
}
