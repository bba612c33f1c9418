// The index layer on the standard workload: MIO_MAST with its 17 tags (mio_schema.h).
// Each benchmark runs once over the whole data set and reports rows (or seeks) per second of
// real time; growth from 100,000 to 1,000,000 rows is the ratio of the per-row costs. Every timed
// case runs in a fresh process of its own (this program run with --case), which reports its time
// and its peak memory (peak_MB), so that what one case leaves behind never counts for the next;
// the workload's rows are read from their file a piece at a time.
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

// a case's own process is given its parent's folder
std::string childFolder;

std::string folder() {
  static std::string dir = [] {
    if (!childFolder.empty()) return childFolder;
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

// the workload's rows from their file, a piece at a time, from row first on
class RowReader {
 public:
  explicit RowReader(const std::string& path, long first = 0) : f_(std::fopen(path.c_str(), "rb")), buf_(kRows * MIO_ROWLEN) {
    if (!f_ || std::fseek(f_, first * MIO_ROWLEN, SEEK_SET) != 0) std::abort();
  }
  ~RowReader() { std::fclose(f_); }
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;
  const char* next() {
    if (at_ == have_) {
      have_ = std::fread(buf_.data(), MIO_ROWLEN, kRows, f_);
      at_ = 0;
      if (have_ == 0) std::abort();  // the file holds fewer rows than asked for
    }
    return buf_.data() + (at_++) * MIO_ROWLEN;
  }

 private:
  static constexpr size_t kRows = 8192;
  FILE* f_;
  std::vector<char> buf_;
  size_t at_ = 0, have_ = 0;
};

// appends n rows of the workload
void append(Data4* d4, RowReader& rows, long n, bool lockEach) {
  for (long r = 0; r < n; ++r) {
    if (lockEach && d4lockAppend(d4) != 0) std::abort();
    d4appendStart(d4, 0);
    char* rec = d4record(d4);
    rec[0] = ' ';
    std::memcpy(rec + 1, rows.next(), MIO_ROWLEN);
    if (d4append(d4) != 0) std::abort();
    if (lockEach) d4unlock(d4);
  }
}

// ---- each case in a process of its own --------------------------------------------------------
// A child runs one case (--case NAME A B FOLDER) and prints one line: seconds, peak memory in MB, then
// the case's own counters as name=value.
std::string self;

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// CPU seconds of this process and of the children it waited for
double cpuNow() {
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  struct rusage self, kids;
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &kids);
  return secs(self.ru_utime) + secs(self.ru_stime) + secs(kids.ru_utime) + secs(kids.ru_stime);
}

// a case's timed part starts here: its CPU time from here on is reported beside its real time
double cpuAtStart = -1;
Clock::time_point start() {
  cpuAtStart = cpuNow();
  return Clock::now();
}

double peakMB() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

struct Result {
  double seconds = 0, peak = 0;
  std::vector<std::pair<std::string, double>> counters;
};

int report(const Result& r) {
  std::printf("%f %f", r.seconds, r.peak > 0 ? r.peak : peakMB());
  for (auto& [name, v] : r.counters) std::printf(" %s=%.17g", name.c_str(), v);
  if (cpuAtStart >= 0 && r.seconds > 0) std::printf(" cpu_per_wall=%.17g", (cpuNow() - cpuAtStart) / r.seconds);
  std::printf("\n");
  return 0;
}

// runs the case in a child and gives its result; false when it failed
bool inChild(const std::string& name, long a, long b, Result* out) {
  std::string cmd = "'" + self + "' --case " + name + " " + std::to_string(a) + " " + std::to_string(b) + " '" + folder() + "'";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return false;
  char line[4096];
  bool ok = std::fgets(line, sizeof line, f) != nullptr;
  int status = pclose(f);
  if (!ok || status != 0) return false;
  char* p = line;
  out->seconds = std::strtod(p, &p);
  out->peak = std::strtod(p, &p);
  out->counters.clear();
  for (char* tok = std::strtok(p, " \n"); tok; tok = std::strtok(nullptr, " \n")) {
    char* eq = std::strchr(tok, '=');
    if (!eq) return false;
    *eq = 0;
    out->counters.push_back({tok, std::strtod(eq + 1, nullptr)});
  }
  return true;
}

double counter(const Result& r, const char* name) {
  for (auto& [n, v] : r.counters)
    if (n == name) return v;
  return 0;
}

// one child per iteration: its time is the iteration's, its peak memory the case's (the largest)
bool timedInChild(benchmark::State& state, const std::string& name, long a, long b, Result* out) {
  double peak = 0;
  for (auto _ : state) {
    if (!inChild(name, a, b, out)) {
      state.SkipWithError((name + " failed in its process").c_str());
      return false;
    }
    state.SetIterationTime(out->seconds);
    peak = std::max(peak, out->peak);
  }
  state.counters["peak_MB"] = peak;
  if (double c = counter(*out, "cpu_per_wall"); c > 0) state.counters["cpu_per_wall"] = c;
  return true;
}

Data4* createTable(Code4* c4, const std::string& name, const std::string& cdx) {
  std::filesystem::remove(name);
  std::filesystem::remove(cdx);
  Data4* d4 = d4create(c4, name.c_str(), schema().fields.data(), schema().tags.data());
  if (!d4) std::abort();
  return d4;
}

Result childAppendExclusive(long n, long) {
  RowReader rows(data("rows", n));
  Code4 c4;
  c4.logFile = folder() + "/c4err.log";
  code4accessMode(&c4, OPEN4DENY_RW);
  code4safety(&c4, 0);
  auto t0 = start();
  Data4* d4 = createTable(&c4, table(n), index(n));
  append(d4, rows, n, false);
  if (d4close(d4) != 0) std::abort();
  return {since(t0), 0, {}};
}

void BM_AppendExclusive(benchmark::State& state) {
  const long n = state.range(0);
  data("rows", n);
  Result r;
  if (!timedInChild(state, "AppendExclusive", n, 0, &r)) return;
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
  state.counters["cdx_MB"] = static_cast<double>(std::filesystem::file_size(index(n))) / 1e6;
}

// the second argument: whether each change's journal and files reach the disk (journalSync)
Result childAppendShared(long n, long sync) {
  RowReader rows(data("rows", n));
  std::string name = folder() + "/MIOSH.DBF";
  Code4 c4;
  c4.logFile = folder() + "/c4err.log";
  c4.journalSync = static_cast<int>(sync);
  code4safety(&c4, 0);
  auto t0 = start();
  Data4* d4 = createTable(&c4, name, folder() + "/MIOSH.CDX");
  append(d4, rows, n, true);
  if (d4close(d4) != 0) std::abort();
  return {since(t0), 0, {}};
}

void BM_AppendShared(benchmark::State& state) {
  const long n = state.range(0);
  data("rows", n);
  Result r;
  if (!timedInChild(state, "AppendShared", n, state.range(1), &r)) return;
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}

// appends to a table that already holds 1,000,000 rows and full tags (a copy of the one
// BM_AppendExclusive made): 100,000 exclusive (argument 1) or 10,000 shared with an append lock
// per row (argument 0); the copy is not timed
const std::string fullName() { return folder() + "/MIOFULL.DBF"; }
const std::string fullIndex() { return folder() + "/MIOFULL.CDX"; }

Result childAppendToFull(long excl, long) {
  const long n = excl ? 100000 : 10000;
  RowReader rows(data("rows", 100000));
  Code4 c4;
  c4.logFile = folder() + "/c4err.log";
  code4accessMode(&c4, excl ? OPEN4DENY_RW : OPEN4DENY_NONE);
  auto t0 = start();
  Data4* d4 = d4open(&c4, fullName().c_str());
  if (!d4) std::abort();
  append(d4, rows, n, !excl);
  if (d4close(d4) != 0) std::abort();
  return {since(t0), 0, {}};
}

void BM_AppendToFull(benchmark::State& state) {
  const bool excl = state.range(0) != 0;
  const long n = excl ? 100000 : 10000;
  data("rows", 100000);
  double peak = 0;
  for (auto _ : state) {
    std::filesystem::copy_file(table(1000000), fullName(), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(index(1000000), fullIndex(), std::filesystem::copy_options::overwrite_existing);
    Result r;
    if (!inChild("AppendToFull", excl, 0, &r)) {
      state.SkipWithError("AppendToFull failed in its process");
      break;
    }
    state.SetIterationTime(r.seconds);
    peak = std::max(peak, r.peak);
  }
  std::filesystem::remove(fullName());
  std::filesystem::remove(fullIndex());
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peak;
}

// 8 processes appending at once to one shared table, an append lock per row (the journal kept
// in the system's cache): total rows a second, CPU seconds per 1,000 rows (all processes), and
// the wait for the append lock, mean and longest (is a process kept waiting beyond the others?);
// the peak memory is the largest writer's
constexpr int kWriters = 8;

Result childAppendEightWriters(long each, long) {
  const std::string rowsFile = data("rows", each * kWriters);
  std::string name = folder() + "/MIO8.DBF";
  {
    Code4 c4;
    c4.logFile = folder() + "/c4err.log";
    code4safety(&c4, 0);
    d4close(createTable(&c4, name, folder() + "/MIO8.CDX"));
  }
  struct rusage before;
  getrusage(RUSAGE_CHILDREN, &before);
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  auto t0 = start();
  for (int w = 0; w < kWriters; ++w) {
    if (fork() != 0) continue;
    close(fds[0]);
    RowReader rows(rowsFile, w * each);
    Code4 c4;
    c4.logFile = folder() + "/c4err.log";
    c4.journalSync = 0;
    Data4* d4 = d4open(&c4, name.c_str());
    if (!d4) _exit(1);
    double sum = 0, most = 0;
    for (long r = 0; r < each; ++r) {
      auto w0 = Clock::now();
      if (d4lockAppend(d4) != 0) _exit(2);
      double waited = since(w0) * 1000.0;
      sum += waited;
      most = std::max(most, waited);
      d4appendStart(d4, 0);
      char* rec = d4record(d4);
      rec[0] = ' ';
      std::memcpy(rec + 1, rows.next(), MIO_ROWLEN);
      if (d4append(d4) != 0) _exit(3);
      d4unlock(d4);
    }
    if (d4close(d4) != 0) _exit(5);
    double out[3] = {sum / static_cast<double>(each), most, peakMB()};
    if (write(fds[1], out, sizeof out) != sizeof out) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  double sumMean = 0, maxMs = 0, peak = 0, worstMean = 0;
  for (int w = 0; w < kWriters; ++w) {
    double in[3];
    if (read(fds[0], in, sizeof in) != sizeof in) std::abort();
    sumMean += in[0];
    worstMean = std::max(worstMean, in[0]);
    maxMs = std::max(maxMs, in[1]);
    peak = std::max(peak, in[2]);
  }
  close(fds[0]);
  for (int w = 0; w < kWriters; ++w) {
    int status = 0;
    if (wait(&status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  }
  const double seconds = since(t0);
  struct rusage after;
  getrusage(RUSAGE_CHILDREN, &after);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  double cpu = secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
  return {seconds, peak, {{"cpu", cpu}, {"mean", sumMean / kWriters}, {"max", maxMs}, {"worst_mean", worstMean}}};
}

void BM_AppendEightWriters(benchmark::State& state) {
  const long each = state.range(0);
  data("rows", each * kWriters);
  Result r;
  if (!timedInChild(state, "AppendEightWriters", each, 0, &r)) return;
  const double total = static_cast<double>(each * kWriters);
  state.counters["rows_per_s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["cpu_s_per_1000"] = counter(r, "cpu") / total * 1000.0;
  state.counters["wait_mean_ms"] = counter(r, "mean");
  state.counters["wait_max_ms"] = counter(r, "max");
  state.counters["wait_worst_mean_ms"] = counter(r, "worst_mean");  // the process that waited most on average
}

// soft seeks of the workload's keys on MIO_MATD (n rows appended by BM_AppendExclusive before),
// the table opened exclusively (second argument 0) or shared (1); the open is not timed
Result childSeekMatd(long n, long shared) {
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
  auto t0 = start();
  for (long i = 0; i < k; ++i) {
    std::memcpy(key.data(), keys.data() + i * 26, 26);
    if (d4seek(d4, key.c_str()) == r4success) ++found;
  }
  const double seconds = since(t0);
  d4close(d4);
  return {seconds, 0, {{"seeks", static_cast<double>(k)}, {"found", static_cast<double>(found)}}};
}

void BM_SeekMatd(benchmark::State& state) {
  data("seeks", 100000);
  Result r;
  if (!timedInChild(state, "SeekMatd", state.range(0), state.range(1), &r)) return;
  state.counters["seeks_per_s"] = benchmark::Counter(counter(r, "seeks"), benchmark::Counter::kIsRate);
  state.counters["found"] = counter(r, "found");
}

// a full walk of MIO_MATD, the table opened exclusively (second argument 0) or shared (1)
Result childWalkMatd(long n, long shared) {
  Code4 c4;
  c4.logFile = folder() + "/c4err.log";
  if (!shared) code4accessMode(&c4, OPEN4DENY_RW);
  Data4* d4 = d4open(&c4, table(n).c_str());
  if (!d4) std::abort();
  d4tagSelect(d4, d4tag(d4, "MIO_MATD"));
  long rows = 0;
  auto t0 = start();
  for (int rc = d4top(d4); rc == 0 && !d4eof(d4); rc = d4skip(d4, 1)) ++rows;
  const double seconds = since(t0);
  d4close(d4);
  return {seconds, 0, {{"rows", static_cast<double>(rows)}}};
}

void BM_WalkMatd(benchmark::State& state) {
  const long n = state.range(0);
  Result r;
  if (!timedInChild(state, "WalkMatd", n, state.range(1), &r)) return;
  if (counter(r, "rows") != static_cast<double>(n)) state.SkipWithError("walk did not see every row");
  state.counters["rows_per_s"] = benchmark::Counter(counter(r, "rows"), benchmark::Counter::kIsRate);
}

// the re-index of the table BM_AppendExclusive made
Result childReindex(long n, long) {
  Code4 c4;
  c4.logFile = folder() + "/c4err.log";
  code4accessMode(&c4, OPEN4DENY_RW);
  Data4* d4 = d4open(&c4, table(n).c_str());
  if (!d4) std::abort();
  auto t0 = start();
  if (d4reindex(d4) != 0 || d4close(d4) != 0) std::abort();
  return {since(t0), 0, {}};
}

void BM_Reindex(benchmark::State& state) {
  const long n = state.range(0);
  Result r;
  if (!timedInChild(state, "Reindex", n, 0, &r)) return;
  state.counters["seconds"] = r.seconds;
  state.counters["cdx_MB"] = static_cast<double>(std::filesystem::file_size(index(n))) / 1e6;
}

// The floors on the same machine, so that the figures above compare by ratio within one run.
// Seeks: the keys of MIO_MATD (MAT_NO1 + MIO_DAY) of the first n rows sorted in one array in
// memory, a binary search for each seek key and a copy of the row found, as a seek loads its
// record. (The floors hold the rows in memory: that is what they measure.)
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

Result childFloorSeek(long n, long) {
  constexpr unsigned kKey = kMatdKey;
  SortedRows s(n);
  const std::string& rows = s.rows;
  const std::vector<uint32_t>& order = s.order;
  const std::vector<char>& sorted = s.keys;
  std::string seekKeys = readAll(data("seeks", 100000));
  const long k = static_cast<long>(seekKeys.size() / kKey);
  char record[MIO_ROWLEN + 1];
  long found = 0;
  auto t0 = start();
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
  const double seconds = since(t0);
  return {seconds, 0, {{"seeks", static_cast<double>(k)}, {"found", static_cast<double>(found)}}};
}

void BM_FloorSeek(benchmark::State& state) {
  data("rows", state.range(0));
  data("seeks", 100000);
  Result r;
  if (!timedInChild(state, "FloorSeek", state.range(0), 0, &r)) return;
  state.counters["seeks_per_s"] = benchmark::Counter(counter(r, "seeks"), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["found"] = counter(r, "found");
}

// Walk: every row copied in key order, as a walk loads each record.
Result childFloorWalk(long n, long) {
  SortedRows s(n);
  char record[MIO_ROWLEN + 1];
  auto t0 = start();
  for (uint32_t r : s.order) {
    std::memcpy(record + 1, s.rows.data() + static_cast<size_t>(r) * MIO_ROWLEN, MIO_ROWLEN);
    benchmark::DoNotOptimize(record);
  }
  return {since(t0), 0, {}};
}

void BM_FloorWalk(benchmark::State& state) {
  const long n = state.range(0);
  data("rows", n);
  Result r;
  if (!timedInChild(state, "FloorWalk", n, 0, &r)) return;
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

// Shared append: the calls no shared append can do without, a row at a time: the table's append
// lock, the record and the count written, the index lock taken and given back, the table unlocked.
Result childFloorLockWrite(long n, long) {
  RowReader rows(data("rows", n));
  std::string name = folder() + "/FLOOR.DBF", index = folder() + "/FLOOR.CDX";
  auto lock = [](int fd, short type, off_t at, off_t len) {
    struct flock f {};
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = at;
    f.l_len = len;
    if (fcntl(fd, F_SETLK, &f) != 0) std::abort();
  };
  auto t0 = start();
  int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  int ix = open(index.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ix < 0) std::abort();
  char count[4] = {};
  char record[MIO_ROWLEN + 1];
  for (long r = 0; r < n; ++r) {
    lock(fd, F_WRLCK, 0x40000000, 1);
    lock(ix, F_WRLCK, 0x7FFFFFFE, 1);
    record[0] = ' ';
    std::memcpy(record + 1, rows.next(), MIO_ROWLEN);
    if (pwrite(fd, record, sizeof record, MIO_DBF_HEADER + static_cast<off_t>(r) * sizeof record) != sizeof record ||
        pwrite(fd, count, sizeof count, 4) != sizeof count)
      std::abort();
    lock(ix, F_UNLCK, 0x7FFFFFFE, 1);
    lock(fd, F_UNLCK, 0, 0);
  }
  close(fd);
  close(ix);
  const double seconds = since(t0);
  std::filesystem::remove(name);
  std::filesystem::remove(index);
  return {seconds, 0, {}};
}

void BM_FloorLockWrite(benchmark::State& state) {
  const long n = state.range(0);
  data("rows", n);
  Result r;
  if (!timedInChild(state, "FloorLockWrite", n, 0, &r)) return;
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AppendExclusive)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_AppendShared)->Args({100000, 0})->Args({10000, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_AppendToFull)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_AppendEightWriters)->Arg(2500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SeekMatd)->Args({100000, 0})->Args({1000000, 0})->Args({1000000, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_WalkMatd)->Args({100000, 0})->Args({1000000, 0})->Args({1000000, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Reindex)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FloorSeek)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FloorWalk)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FloorLockWrite)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// the cases a child runs (--case NAME A B FOLDER)
struct ChildCase {
  const char* name;
  Result (*run)(long, long);
};
const ChildCase kCases[] = {
    {"AppendExclusive", childAppendExclusive}, {"AppendShared", childAppendShared},
    {"AppendToFull", childAppendToFull},       {"AppendEightWriters", childAppendEightWriters},
    {"SeekMatd", childSeekMatd},               {"WalkMatd", childWalkMatd},
    {"Reindex", childReindex},                 {"FloorSeek", childFloorSeek},
    {"FloorWalk", childFloorWalk},             {"FloorLockWrite", childFloorLockWrite},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--case") == 0) {
    childFolder = argv[5];
    for (const ChildCase& c : kCases)
      if (std::strcmp(argv[2], c.name) == 0) return report(c.run(std::atol(argv[3]), std::atol(argv[4])));
    return 2;
  }
  self = argv[0];
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (!keptFolder()) std::filesystem::remove_all(folder(), ec);
  return 0;
}
