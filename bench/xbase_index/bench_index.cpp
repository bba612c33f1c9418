// The index layer on the standard workload: MIO_MAST with its 17 tags (mio_schema.h).
// Each benchmark runs once over the whole data set and reports rows (or seeks) per second of
// real time; growth from 100,000 to 1,000,000 rows is the ratio of the per-row costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "mio_schema.h"
#include "platform/xbase/d4all.h"

namespace {

// XBASE_BENCH_DIR names a folder to work in and keep (tables made by one run serve the next)
const char* keptFolder() { return std::getenv("XBASE_BENCH_DIR"); }

std::string folder() {
  static std::string dir = [] {
    if (keptFolder()) {
      std::filesystem::create_directories(keptFolder());
      return std::string(keptFolder());
    }
    char tmpl[] = "/tmp/xbase_index_bench_XXXXXX";
    char* p = mkdtemp(tmpl);
    return std::string(p ? p : "/tmp");
  }();
  return dir;
}

std::string data(const char* what, long n) {
  std::string out = folder() + "/" + what + std::to_string(n) + ".dat";
  if (!std::filesystem::exists(out)) {
    std::string cmd = std::string(TB_INDEX_GEN) + " " + what + " " + std::to_string(n) + " " + out + " >/dev/null";
    if (system(cmd.c_str()) != 0) std::abort();
  }
  return out;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Schema {
  std::vector<FIELD4INFO> fields;
  std::vector<TAG4INFO> tags;
  std::vector<std::string> exprs;
  Schema() {
    for (const mio_field& f : MIO_FIELDS) fields.push_back({f.name, f.type, static_cast<unsigned>(f.len), static_cast<unsigned>(f.dec), 0});
    fields.push_back({nullptr, 0, 0, 0, 0});
    exprs.reserve(17);
    for (const mio_tag& t : MIO_TAGS) {
      std::string e;
      for (int k = 0; k < 10 && t.f[k] >= 0; ++k) e += (e.empty() ? "" : "+") + std::string(MIO_FIELDS[t.f[k]].name);
      exprs.push_back(e);
    }
    for (size_t k = 0; k < 17; ++k)
      tags.push_back({MIO_TAGS[k].name, exprs[k].c_str(), ".NOT. DELETED()", MIO_TAGS[k].uniq ? r4uniqueContinue : 0,
                      MIO_TAGS[k].desc ? r4descending : 0});
    tags.push_back({nullptr, nullptr, nullptr, 0, 0});
  }
};

const Schema& schema() {
  static Schema s;
  return s;
}

std::string table(long n) { return folder() + "/MIO" + std::to_string(n) + ".DBF"; }
std::string index(long n) { return folder() + "/MIO" + std::to_string(n) + ".CDX"; }

// appends the first n rows of the workload
void append(Data4* d4, const std::string& rows, long n, bool lockEach) {
  for (long r = 0; r < n; ++r) {
    if (lockEach && d4lockAppend(d4) != 0) std::abort();
    d4appendStart(d4, 0);
    char* rec = d4record(d4);
    rec[0] = ' ';
    std::memcpy(rec + 1, rows.data() + static_cast<size_t>(r) * MIO_ROWLEN, MIO_ROWLEN);
    if (d4append(d4) != 0) std::abort();
    if (lockEach) d4unlock(d4);
  }
}

void BM_AppendExclusive(benchmark::State& state) {
  const long n = state.range(0);
  std::string rows = readAll(data("rows", n));
  for (auto _ : state) {
    Code4 c4;
    c4.logFile = folder() + "/c4err.log";
    code4accessMode(&c4, OPEN4DENY_RW);
    code4safety(&c4, 0);
    std::filesystem::remove(table(n));
    std::filesystem::remove(index(n));
    Data4* d4 = d4create(&c4, table(n).c_str(), schema().fields.data(), schema().tags.data());
    if (!d4) std::abort();
    append(d4, rows, n, false);
    d4close(d4);
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
  state.counters["cdx_MB"] = static_cast<double>(std::filesystem::file_size(index(n))) / 1e6;
}

// the second argument: whether each change's journal and files reach the disk (journalSync)
void BM_AppendShared(benchmark::State& state) {
  const long n = state.range(0);
  std::string rows = readAll(data("rows", n));
  std::string name = folder() + "/MIOSH.DBF";
  for (auto _ : state) {
    Code4 c4;
    c4.logFile = folder() + "/c4err.log";
    c4.journalSync = static_cast<int>(state.range(1));
    code4safety(&c4, 0);
    std::filesystem::remove(name);
    std::filesystem::remove(folder() + "/MIOSH.CDX");
    Data4* d4 = d4create(&c4, name.c_str(), schema().fields.data(), schema().tags.data());
    if (!d4) std::abort();
    append(d4, rows, n, true);
    d4close(d4);
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}

// appends to a table that already holds 1,000,000 rows and full tags (a copy of the one
// BM_AppendExclusive made): 100,000 exclusive (argument 1) or 10,000 shared with an append lock
// per row (argument 0); the copy is not timed
void BM_AppendToFull(benchmark::State& state) {
  const bool excl = state.range(0) != 0;
  const long n = excl ? 100000 : 10000;
  std::string rows = readAll(data("rows", 100000));
  const std::string name = folder() + "/MIOFULL.DBF", cdx = folder() + "/MIOFULL.CDX";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(table(1000000), name, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(index(1000000), cdx, std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    Code4 c4;
    c4.logFile = folder() + "/c4err.log";
    code4accessMode(&c4, excl ? OPEN4DENY_RW : OPEN4DENY_NONE);
    Data4* d4 = d4open(&c4, name.c_str());
    if (!d4) std::abort();
    append(d4, rows, n, !excl);
    d4close(d4);
  }
  std::filesystem::remove(name);
  std::filesystem::remove(cdx);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}

// 8 processes appending at once to one shared table, an append lock per row (the journal kept
// in the system's cache): total rows a second, CPU seconds per 1,000 rows (all processes), and
// the wait for the append lock, mean and longest (is a process kept waiting beyond the others?)
void BM_AppendEightWriters(benchmark::State& state) {
  constexpr int kWriters = 8;
  const long each = state.range(0);
  std::string rows = readAll(data("rows", each * kWriters));
  std::string name = folder() + "/MIO8.DBF";
  double meanMs = 0, maxMs = 0, cpu = 0;
  for (auto _ : state) {
    {
      Code4 c4;
      c4.logFile = folder() + "/c4err.log";
      code4safety(&c4, 0);
      std::filesystem::remove(name);
      std::filesystem::remove(folder() + "/MIO8.CDX");
      Data4* d4 = d4create(&c4, name.c_str(), schema().fields.data(), schema().tags.data());
      if (!d4) std::abort();
      d4close(d4);
    }
    struct rusage before;
    getrusage(RUSAGE_CHILDREN, &before);
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    for (int w = 0; w < kWriters; ++w) {
      if (fork() != 0) continue;
      close(fds[0]);
      Code4 c4;
      c4.logFile = folder() + "/c4err.log";
      c4.journalSync = 0;
      Data4* d4 = d4open(&c4, name.c_str());
      if (!d4) _exit(1);
      double sum = 0, most = 0;
      for (long r = 0; r < each; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        if (d4lockAppend(d4) != 0) _exit(2);
        double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        sum += waited;
        most = std::max(most, waited);
        d4appendStart(d4, 0);
        char* rec = d4record(d4);
        rec[0] = ' ';
        std::memcpy(rec + 1, rows.data() + static_cast<size_t>(w * each + r) * MIO_ROWLEN, MIO_ROWLEN);
        if (d4append(d4) != 0) _exit(3);
        d4unlock(d4);
      }
      d4close(d4);
      double out[2] = {sum / static_cast<double>(each), most};
      if (write(fds[1], out, sizeof out) != sizeof out) _exit(4);
      _exit(0);
    }
    close(fds[1]);
    double sumMean = 0;
    maxMs = 0;
    for (int w = 0; w < kWriters; ++w) {
      double in[2];
      if (read(fds[0], in, sizeof in) != sizeof in) std::abort();
      sumMean += in[0];
      maxMs = std::max(maxMs, in[1]);
    }
    close(fds[0]);
    for (int w = 0; w < kWriters; ++w) wait(nullptr);
    meanMs = sumMean / kWriters;
    struct rusage after;
    getrusage(RUSAGE_CHILDREN, &after);
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    cpu = secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
  }
  const double total = static_cast<double>(each * kWriters);
  state.counters["rows_per_s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["cpu_s_per_1000"] = cpu / total * 1000.0;
  state.counters["wait_mean_ms"] = meanMs;
  state.counters["wait_max_ms"] = maxMs;
}

// soft seeks of the workload's keys on MIO_MATD (n rows appended by BM_AppendExclusive before),
// the table opened exclusively (second argument 0) or shared (1)
void BM_SeekMatd(benchmark::State& state) {
  const long n = state.range(0);
  const bool shared = state.range(1) != 0;
  std::string keys = readAll(data("seeks", 100000));
  const long k = static_cast<long>(keys.size() / 26);
  Code4 c4;
  c4.logFile = folder() + "/c4err.log";
  if (!shared) code4accessMode(&c4, OPEN4DENY_RW);
  Data4* d4 = d4open(&c4, table(n).c_str());
  if (!d4) std::abort();
  d4tagSelect(d4, d4tag(d4, "MIO_MATD"));
  long found = 0;
  std::string key(26, ' ');
  for (auto _ : state) {
    for (long i = 0; i < k; ++i) {
      std::memcpy(key.data(), keys.data() + i * 26, 26);
      if (d4seek(d4, key.c_str()) == r4success) ++found;
    }
  }
  d4close(d4);
  state.counters["seeks_per_s"] = benchmark::Counter(static_cast<double>(k), benchmark::Counter::kIsRate);
  state.counters["found"] = static_cast<double>(found);
}

// a full walk of MIO_MATD, the table opened exclusively (second argument 0) or shared (1)
void BM_WalkMatd(benchmark::State& state) {
  const long n = state.range(0);
  Code4 c4;
  c4.logFile = folder() + "/c4err.log";
  if (state.range(1) == 0) code4accessMode(&c4, OPEN4DENY_RW);
  Data4* d4 = d4open(&c4, table(n).c_str());
  if (!d4) std::abort();
  d4tagSelect(d4, d4tag(d4, "MIO_MATD"));
  long rows = 0;
  for (auto _ : state) {
    for (int rc = d4top(d4); rc == 0 && !d4eof(d4); rc = d4skip(d4, 1)) ++rows;
  }
  d4close(d4);
  if (rows != n) state.SkipWithError("walk did not see every row");
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

// the re-index in a fresh process of its own (this program run with --reindex), so that the
// peak memory it reports is the re-index's own
std::string self;

int reindexChild(const char* path) {
  Code4 c4;
  c4.logFile = std::filesystem::path(path).parent_path().string() + "/c4err.log";
  code4accessMode(&c4, OPEN4DENY_RW);
  Data4* d4 = d4open(&c4, path);
  auto t0 = std::chrono::steady_clock::now();
  int rc = d4 ? d4reindex(d4) : -1;
  if (d4) d4close(d4);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  printf("%f %f %d\n", s, static_cast<double>(ru.ru_maxrss) / 1024.0, rc);
  return 0;
}

void BM_Reindex(benchmark::State& state) {
  const long n = state.range(0);
  double seconds = 0, peakMB = 0;
  for (auto _ : state) {
    std::string cmd = self + " --reindex " + table(n);
    FILE* f = popen(cmd.c_str(), "r");
    int rc = -1;
    if (!f || fscanf(f, "%lf %lf %d", &seconds, &peakMB, &rc) != 3 || rc != 0) state.SkipWithError("re-index failed");
    if (f) pclose(f);
    state.SetIterationTime(seconds);
  }
  state.counters["seconds"] = seconds;
  state.counters["peak_MB"] = peakMB;
  state.counters["cdx_MB"] = static_cast<double>(std::filesystem::file_size(index(n))) / 1e6;
}

// The floors on the same machine, so that the figures above compare by ratio within one run.
// Seeks: the keys of MIO_MATD (MAT_NO1 + MIO_DAY) of the first n rows sorted in one array in
// memory, a binary search for each seek key and a copy of the row found, as a seek loads its
// record.
constexpr unsigned kMatdKey = 26;

// the first n rows of the workload, with their MIO_MATD keys sorted (equal keys in row order)
struct SortedRows {
  std::string rows;
  std::vector<uint32_t> order;  // row numbers in key order
  std::vector<char> keys;       // the keys in that order
  explicit SortedRows(long n) : rows(readAll(data("rows", n))), order(n), keys(static_cast<size_t>(n) * kMatdKey) {
    auto offsetOf = [](int field) {
      unsigned o = 0;
      for (int f = 0; f < field; ++f) o += static_cast<unsigned>(MIO_FIELDS[f].len);
      return o;
    };
    const unsigned matAt = offsetOf(F_MAT_NO1), dayAt = offsetOf(F_MIO_DAY);
    std::vector<char> byRow(keys.size());
    for (long r = 0; r < n; ++r) {
      std::memcpy(&byRow[r * kMatdKey], rows.data() + r * MIO_ROWLEN + matAt, 18);
      std::memcpy(&byRow[r * kMatdKey + 18], rows.data() + r * MIO_ROWLEN + dayAt, 8);
    }
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return std::memcmp(&byRow[a * kMatdKey], &byRow[b * kMatdKey], kMatdKey) < 0;
    });
    for (long i = 0; i < n; ++i)
      std::memcpy(&keys[i * kMatdKey], &byRow[static_cast<size_t>(order[i]) * kMatdKey], kMatdKey);
  }
};

void BM_FloorSeek(benchmark::State& state) {
  const long n = state.range(0);
  constexpr unsigned kKey = kMatdKey;
  SortedRows s(n);
  const std::string& rows = s.rows;
  const std::vector<uint32_t>& order = s.order;
  const std::vector<char>& sorted = s.keys;
  std::string seekKeys = readAll(data("seeks", 100000));
  const long k = static_cast<long>(seekKeys.size() / kKey);
  char record[MIO_ROWLEN + 1];
  long found = 0;
  for (auto _ : state) {
    for (long i = 0; i < k; ++i) {
      const char* key = seekKeys.data() + i * kKey;
      long lo = 0, hi = n;
      while (lo < hi) {
        long mid = (lo + hi) / 2;
        if (std::memcmp(&sorted[mid * kKey], key, kKey) < 0) lo = mid + 1;
        else hi = mid;
      }
      if (lo == n) continue;
      std::memcpy(record + 1, rows.data() + static_cast<size_t>(order[lo]) * MIO_ROWLEN, MIO_ROWLEN);
      if (std::memcmp(&sorted[lo * kKey], key, kKey) == 0) ++found;
      benchmark::DoNotOptimize(record);
    }
  }
  state.counters["seeks_per_s"] = benchmark::Counter(static_cast<double>(k), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["found"] = static_cast<double>(found / static_cast<long>(state.iterations()));
}

// Walk: every row copied in key order, as a walk loads each record.
void BM_FloorWalk(benchmark::State& state) {
  const long n = state.range(0);
  SortedRows s(n);
  char record[MIO_ROWLEN + 1];
  for (auto _ : state) {
    for (uint32_t r : s.order) {
      std::memcpy(record + 1, s.rows.data() + static_cast<size_t>(r) * MIO_ROWLEN, MIO_ROWLEN);
      benchmark::DoNotOptimize(record);
    }
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

// Shared append: the calls no shared append can do without, a row at a time: the table's append
// lock, the record and the count written, the index lock taken and given back, the table unlocked.
void BM_FloorLockWrite(benchmark::State& state) {
  const long n = state.range(0);
  std::string rows = readAll(data("rows", n));
  std::string name = folder() + "/FLOOR.DBF", index = folder() + "/FLOOR.CDX";
  auto lock = [](int fd, short type, off_t at, off_t len) {
    struct flock f {};
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = at;
    f.l_len = len;
    if (fcntl(fd, F_SETLK, &f) != 0) std::abort();
  };
  for (auto _ : state) {
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    int ix = open(index.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ix < 0) std::abort();
    char count[4] = {};
    char record[MIO_ROWLEN + 1];
    for (long r = 0; r < n; ++r) {
      lock(fd, F_WRLCK, 0x40000000, 1);
      lock(ix, F_WRLCK, 0x7FFFFFFE, 1);
      record[0] = ' ';
      std::memcpy(record + 1, rows.data() + static_cast<size_t>(r) * MIO_ROWLEN, MIO_ROWLEN);
      if (pwrite(fd, record, sizeof record, MIO_DBF_HEADER + static_cast<off_t>(r) * sizeof record) != sizeof record ||
          pwrite(fd, count, sizeof count, 4) != sizeof count)
        std::abort();
      lock(ix, F_UNLCK, 0x7FFFFFFE, 1);
      lock(fd, F_UNLCK, 0, 0);
    }
    close(fd);
    close(ix);
  }
  std::filesystem::remove(name);
  std::filesystem::remove(index);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AppendExclusive)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendShared)->Args({100000, 0})->Args({10000, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendToFull)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendEightWriters)->Arg(2500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SeekMatd)->Args({100000, 0})->Args({1000000, 0})->Args({1000000, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkMatd)->Args({100000, 0})->Args({1000000, 0})->Args({1000000, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reindex)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FloorSeek)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorWalk)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorLockWrite)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--reindex") == 0) return reindexChild(argv[2]);
  self = argv[0];
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (!keptFolder()) std::filesystem::remove_all(folder(), ec);
  return 0;
}
