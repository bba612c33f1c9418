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

struct TempFolder {
  std::string dir;
  TempFolder() {
    char tmpl[] = "/tmp/xbase_test_XXXXXX";
    char* p = mkdtemp(tmpl);
    if (!p) std::abort();
    dir = p;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TableTest : public ::testing::Test {
 protected:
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
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  int st = pclose(f);
  if (status) *status = st;
  return out;
}
