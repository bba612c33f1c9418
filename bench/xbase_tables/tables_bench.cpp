// Append and scan of the movement-line table (37 fields, no index) through the engine's calls,
// against a plain sequential write and read of the same bytes.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include "mio_schema.h"
}
#include "platform/xbase/d4all.h"

namespace {

// Rows per fread of the workload, and per write or read call in the two plain sequential runs, so
// those runs spread the cost of a system call over 4096 rows.
constexpr size_t kChunkRows = 4096;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Peak resident memory since the last reset, in MB.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
// The kernel reports VmHWM in kB: a line with 20480 kB gives 20480 / 1024 = 20.0. Returns 0 if the
// line is absent.
double peakMb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "VmHWM:") == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

struct Rows {  // the workload file, read a chunk at a time so memory stays flat
  FILE* f;
  std::vector<char> buf = std::vector<char>(kChunkRows * MIO_ROWLEN);
  explicit Rows(const std::string& path) : f(std::fopen(path.c_str(), "rb")) {
    if (!f) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
  ~Rows() { std::fclose(f); }
  // Overwrites buf and returns the number of whole rows read, 0 at the end. The last chunk may be
  // short, so callers loop to the returned count, not to kChunkRows.
  size_t next() { return std::fread(buf.data(), MIO_ROWLEN, kChunkRows, f); }
};

struct Result {
  // Borrowed, not copied: callers pass string literals, which outlive the result.
  const char* name;
  long rows;
  double seconds;
  double peak;
};

std::vector<FIELD4INFO> fieldInfo() {
  std::vector<FIELD4INFO> v;
  for (const mio_field& f : MIO_FIELDS)
    v.push_back({f.name, f.type, static_cast<unsigned>(f.len), static_cast<unsigned>(f.dec), 0});
  // The null name ends the list, since d4create is given no count.
  v.push_back({nullptr, 0, 0, 0, 0});
  return v;
}

// The time covers creating the table, reading the workload and d4close, so work the engine defers
// until closing is counted too.
Result append(const char* name, const std::string& table, const std::string& data, bool exclusive) {
  Code4 cb;
  // main creates the same table names again for each size, so d4create has to be allowed to
  // replace an existing file.
  cb.safety = 0;
  cb.logFile = "";
  cb.accessMode = exclusive ? OPEN4DENY_RW : OPEN4DENY_NONE;
  std::vector<FIELD4INFO> info = fieldInfo();
  Rows rows(data);
  resetPeak();
  double t0 = now();
  Data4* d4 = d4create(&cb, table.c_str(), info.data(), nullptr);
  if (!d4) std::exit(2);
  Field4* fields[37];
  // Fields are looked up by name once, before the loop, to keep the lookup out of the per-row
  // cost.
  for (int i = 0; i < 37; ++i) fields[i] = d4field(d4, MIO_FIELDS[i].name);
  long n = 0;
  for (size_t got; (got = rows.next()) > 0;) {
    for (size_t r = 0; r < got; ++r, ++n) {
      const char* row = rows.buf.data() + r * MIO_ROWLEN;
      if (!exclusive && d4lockAppend(d4) != 0) std::exit(3);
      d4appendStart(d4, 0);
      d4blank(d4);
      // Row fields are packed with no terminator between them, so the length must be passed along
      // with the start.
      for (int i = 0; i < 37; ++i) f4assignN(fields[i], row + mio_offsets[i], MIO_FIELDS[i].len);
      if (d4append(d4) != 0) std::exit(4);
      if (!exclusive) d4unlock(d4);
    }
  }
  d4close(d4);
  return {name, n, now() - t0, peakMb()};
}

// With asValues false, check receives the sum of each field's last byte, comparable with
// plainRead. With it true, numeric fields are converted and the others add their first byte, so
// that sum is a different figure.
Result scan(const char* name, const std::string& table, bool exclusive, bool asValues, long* check) {
  Code4 cb;
  cb.logFile = "";
  cb.accessMode = exclusive ? OPEN4DENY_RW : OPEN4DENY_NONE;
  resetPeak();
  double t0 = now();
  Data4* d4 = d4open(&cb, table.c_str());
  if (!d4) std::exit(5);
  Field4* fields[37];
  unsigned last[37];  // a field's width is fixed: asked once, not per row
  for (int i = 0; i < 37; ++i) {
    fields[i] = d4fieldJ(d4, i + 1);
    last[i] = f4len(fields[i]) - 1;
  }
  long n = 0, sum = 0;
  double total = 0;
  // Any nonzero code from d4top or d4skip ends the loop, so an empty table gives n = 0.
  for (int rc = d4top(d4); rc == 0; rc = d4skip(d4, 1), ++n) {
    for (int i = 0; i < 37; ++i) {
      if (!asValues) {
        sum += f4ptr(fields[i])[last[i]];
      } else if (MIO_FIELDS[i].type == 'N') {
        total += f4double(fields[i]);
      } else {
        sum += f4str(fields[i])[0];
      }
    }
  }
  d4close(d4);
  *check = sum + static_cast<long>(total);
  return {name, n, now() - t0, peakMb()};
}

Result plainWrite(const std::string& file, const std::string& data) {
  Rows rows(data);
  resetPeak();
  double t0 = now();
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> out(kChunkRows * (MIO_ROWLEN + 1));
  long n = 0;
  for (size_t got; (got = rows.next()) > 0;) {
    for (size_t r = 0; r < got; ++r) {
      // One byte goes before each row, as in an xBase record, where a leading blank marks it as
      // not deleted. The plain file therefore has the table's record size.
      out[r * (MIO_ROWLEN + 1)] = ' ';
      std::memcpy(&out[r * (MIO_ROWLEN + 1) + 1], rows.buf.data() + r * MIO_ROWLEN, MIO_ROWLEN);
    }
    if (::write(fd, out.data(), got * (MIO_ROWLEN + 1)) < 0) std::exit(6);
    n += static_cast<long>(got);
  }
  ::close(fd);
  return {"plain sequential write", n, now() - t0, peakMb()};
}

// The floor of a shared append: per row a lock, the record write and the unlock, nothing else.
Result plainLockedWrite(const std::string& file, const std::string& data) {
  Rows rows(data);
  resetPeak();
  double t0 = now();
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  struct flock fl;
  // Open file description locks require l_pid to be 0, which the memset ensures.
  std::memset(&fl, 0, sizeof fl);
  fl.l_whence = SEEK_SET;
  // A lock range need not exist in the file, so locking this byte does not extend it.
  fl.l_start = 0x7FFFFFFE;
  fl.l_len = 1;
  long n = 0;
  char rec[MIO_ROWLEN + 1];
  rec[0] = ' ';
  for (size_t got; (got = rows.next()) > 0;) {
    for (size_t r = 0; r < got; ++r, ++n) {
      fl.l_type = F_WRLCK;
      // F_OFD_SETLK does not wait: a conflicting lock makes it fail at once and ends the run.
      if (fcntl(fd, F_OFD_SETLK, &fl) != 0) std::exit(7);
      std::memcpy(rec + 1, rows.buf.data() + r * MIO_ROWLEN, MIO_ROWLEN);
      if (::pwrite(fd, rec, sizeof rec, static_cast<off_t>(n) * sizeof rec) < 0) std::exit(8);
      fl.l_type = F_UNLCK;
      fcntl(fd, F_OFD_SETLK, &fl);
    }
  }
  ::close(fd);
  return {"plain lock, write, unlock per row", n, now() - t0, peakMb()};
}

Result plainRead(const std::string& file, long* check) {
  resetPeak();
  double t0 = now();
  int fd = ::open(file.c_str(), O_RDONLY);
  std::vector<char> in(kChunkRows * (MIO_ROWLEN + 1));
  long n = 0, sum = 0;
  for (ssize_t got; (got = ::read(fd, in.data(), in.size())) > 0;) {
    long k = got / (MIO_ROWLEN + 1);
    // Field i ends one byte before mio_offsets[i + 1], and the leading blank shifts it by one. If
    // mio_offsets[1] were 10, field 0 of row 0 would end at 0 + 1 + 10 - 1 = 10. For i = 36 this
    // reads mio_offsets[37], the end of the row.
    for (long r = 0; r < k; ++r)
      for (int i = 0; i < 37; ++i) sum += in[r * (MIO_ROWLEN + 1) + 1 + mio_offsets[i + 1] - 1];
    n += k;
  }
  ::close(fd);
  *check = sum;
  return {"plain sequential read", n, now() - t0, peakMb()};
}

// The ratio is how many times slower r is than base: 2,000,000 rows/s against 500,000 prints
// 4.00x. A null base leaves the column out.
void print(const Result& r, const Result* base) {
  double rate = r.rows / r.seconds;
  std::printf("  %-44s %9ld rows %8.3f s %12.0f rows/s", r.name, r.rows, r.seconds, rate);
  if (base) std::printf("  %5.2fx plain", (base->rows / base->seconds) / rate);
  std::printf("  peak %6.1f MB\n", r.peak);
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede append and plainRead, which locate fields through mio_offsets.
  mio_init_offsets();
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};
  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "xbase_bench_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = std::filesystem::absolute(tmpl).string();
  for (long n : sizes) {
    std::string data = dir + "/mio_" + std::to_string(n) + ".dat";
    std::string cmd = std::string(XBASE_MIO_GEN) + " rows " + std::to_string(n) + " " + data;
    if (std::system(cmd.c_str()) != 0) return 1;
    std::printf("%ld rows of %d bytes (MIO_MAST, 37 fields, no index)\n", n, MIO_ROWLEN);
    long c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    // Writers run before the readers that use their files: plainRead needs plain.bin, and the
    // scans need the tables left by the appends.
    Result pw = plainWrite(dir + "/plain.bin", data);
    Result pr = plainRead(dir + "/plain.bin", &c1);
    Result pl = plainLockedWrite(dir + "/plain_locked.bin", data);
    Result ex = append("exclusive append", dir + "/MIO_EX", data, true);
    Result sh = append("shared append, append lock per row", dir + "/MIO_SH", data, false);
    Result sx = scan("exclusive scan, every field by f4ptr", dir + "/MIO_EX", true, false, &c2);
    Result sv = scan("exclusive scan, every field by f4str/f4double", dir + "/MIO_EX", true, true, &c3);
    Result ss = scan("shared scan, every field by f4ptr", dir + "/MIO_SH", false, false, &c4);
    // Each engine run is set against the plain run doing comparable work: exclusive append with
    // sequential write, shared append with the locked write, scans with the sequential read.
    print(pw, nullptr);
    print(ex, &pw);
    print(pl, nullptr);
    print(sh, &pl);
    print(pr, nullptr);
    print(sx, &pr);
    print(sv, &pr);
    print(ss, &pr);
    // These three sum the same last bytes from the plain file and both tables, so a difference
    // means the stored fields differ. c3 sums other values and cannot be compared.
    if (c1 != c2 || c2 != c4) std::printf("  CHECK MISMATCH %ld %ld %ld\n", c1, c2, c4);
    (void)c3;
    std::filesystem::remove(data);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
