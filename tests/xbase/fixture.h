// A private folder per test, with the engine's error file inside it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/xbase/d4all.h"
#include "platform/xbase/file4.h"

// Gives engine tests a scratch folder, whole-file reads and writes, and a replaceable OS layer.
// The fixture points the engine's error log into the folder before the test body runs, so a test
// can write damaged bytes, let the engine open them, then compare the files and the log as
// strings. A fixture that overrides SetUp has to call the base one first, or the log path stays
// unset. The folder and its contents go when the fixture is destroyed.
struct TempFolder {
  std::string dir;
  TempFolder() {
    // mkdtemp overwrites the six X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/xbase_test_XXXXXX";
    char* p = mkdtemp(tmpl);
    // With an empty dir, path("a") would give "/a", in the root folder.
    if (!p) std::abort();
    dir = p;
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload reports failure without throwing out of the destructor.
    std::filesystem::remove_all(dir, ec);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // A missing file reads as "", the same as an empty one.
  s << in.rdbuf();
  return s.str();
}

class TableTest : public ::testing::Test {
 protected:
  // Declared before cb, so the folder is destroyed after it.
  TempFolder tmp;
  Code4 cb;
  void SetUp() override { cb.logFile = tmp.path("c4err.log"); }
  std::string p(const std::string& name) const { return tmp.path(name); }
  std::string log() const { return readFile(cb.logFile); }
  void clearLog() const { std::ofstream(cb.logFile, std::ios::trunc); }
};

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs a shell command, returns its standard output.
inline std::string run(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  // Here *status is left untouched.
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // This is a wait status, not the exit code: exit 3 typically arrives as 768.
  int st = pclose(f);
  if (status) *status = st;
  return out;
}

// An OS layer that hands every call to another one and gives no file maps, so that the engine
// reads and writes everything through pread and pwrite; tests derive from it to fail calls.
struct ForwardingOs : xb_os::Os {
  // Not owned: it must outlive this object.
  xb_os::Os* real;
  explicit ForwardingOs(xb_os::Os* r) : real(r) {}
  int open(const std::string& path, xb_os::OpenMode m) override { return real->open(path, m); }
  int close(int fd) override { return real->close(fd); }
  long long pread(int fd, void* b, unsigned long long n, long long pos) override { return real->pread(fd, b, n, pos); }
  long long pwrite(int fd, const void* b, unsigned long long n, long long pos) override { return real->pwrite(fd, b, n, pos); }
  long long size(int fd) override { return real->size(fd); }
  int truncate(int fd, long long n) override { return real->truncate(fd, n); }
  int sync(int fd) override { return real->sync(fd); }
  int lock(int fd, long long pos, long long len, xb_os::LockKind k) override { return real->lock(fd, pos, len, k); }
  int listDir(const std::string& d, std::vector<std::string>* n) override { return real->listDir(d, n); }
  int remove(const std::string& p) override { return real->remove(p); }
  int rename(const std::string& a, const std::string& b) override { return real->rename(a, b); }
  std::string currentDir() override { return real->currentDir(); }
  void sleepHundredths(int h) override { real->sleepHundredths(h); }
  void now(int* y, int* mo, int* d, int* h, int* mi, int* s) override { real->now(y, mo, d, h, mi, s); }
  std::string errorText(int e) override { return real->errorText(e); }
};
