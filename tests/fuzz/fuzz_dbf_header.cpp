// Table headers and records damaged: a sound table of every field type (made once by the engine)
// whose bytes the input changes (pairs of a position and a byte; with the first byte's bit 2 set
// only in the header), or, when the first byte is 0xFF, the input itself as the table. The table
// opens or gives an error, and reading every field of every record, appending, packing and
// closing never crash, overrun or hang.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/xbase/d4all.h"

namespace {

const std::string& folder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/fuzz_dbf_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}

void put(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Sound {
  std::string dbf, fpt;
  unsigned headerLen = 0;
};

const Sound& sound() {
  static Sound s = [] {
    const FIELD4INFO fields[] = {{"NAME", 'C', 10, 0, 0}, {"QTY", 'N', 9, 2, 1},  {"DAY", 'D', 8, 0, 0},
                                 {"OK", 'L', 1, 0, 0},    {"NOTE", 'M', 4, 0, 0}, {"CNT", 'I', 4, 0, 1},
                                 {"RATE", 'B', 8, 2, 0},  {"PAY", 'Y', 8, 4, 0},  {"WHEN", 'T', 8, 0, 0},
                                 {nullptr, 0, 0, 0, 0}};
    Code4 cb;
    cb.logFile = "";
    cb.accessMode = OPEN4DENY_RW;
    const std::string base = folder() + "/SOUND.DBF";
    Data4* d4 = d4create(&cb, base.c_str(), fields, nullptr);
    if (!d4) std::abort();
    for (int i = 1; i <= 20; ++i) {
      d4appendStart(d4, 0);
      d4blank(d4);
      f4assign(d4field(d4, "NAME"), "row");
      f4assignDouble(d4field(d4, "QTY"), i * 1.25);
      f4assign(d4field(d4, "DAY"), "20240229");
      f4assign(d4field(d4, "OK"), i % 2 ? "T" : "F");
      if (i % 2) f4memoAssign(d4field(d4, "NOTE"), "a memo of some length");
      f4assignLong(d4field(d4, "CNT"), i);
      if (i % 5 == 0) f4assignNull(d4field(d4, "QTY"));
      d4append(d4);
    }
    d4close(d4);
    Sound out;
    out.dbf = readAll(base);
    out.fpt = readAll(folder() + "/SOUND.FPT");
    out.headerLen = static_cast<unsigned char>(out.dbf[8]) | static_cast<unsigned char>(out.dbf[9]) << 8;
    return out;
  }();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = folder() + "/T";
  std::remove((base + ".JNL").c_str());
  if (size > 0 && data[0] == 0xFF) {
    put(base + ".dbf", data, size);
    put(base + ".fpt", data, size);  // the same bytes as memo files, so memo reads run too
    put(base + ".dbt", data, size);
  } else {
    const Sound& s = sound();
    std::string dbf = s.dbf;
    const size_t span = size > 0 && (data[0] & 4) ? s.headerLen : dbf.size();
    for (size_t k = 1; k + 5 <= size; k += 5) {
      uint32_t at;
      std::memcpy(&at, data + k, 4);
      dbf[at % span] = static_cast<char>(data[k + 4]);
    }
    put(base + ".dbf", reinterpret_cast<const uint8_t*>(dbf.data()), dbf.size());
    put(base + ".fpt", reinterpret_cast<const uint8_t*>(s.fpt.data()), s.fpt.size());
    std::remove((base + ".dbt").c_str());
  }
  Code4 cb;
  cb.logFile = "";
  cb.errGo = 0;
  cb.lockAttempts = 1;
  cb.accessMode = size % 2 ? OPEN4DENY_RW : OPEN4DENY_NONE;
  Data4* d4 = d4open(&cb, base.c_str());
  if (!d4) return 0;
  const int n = d4numFields(d4);
  long seen = 0;
  for (int rc = d4top(d4); rc == 0 && seen < 1000; rc = d4skip(d4, 1), ++seen) {
    for (int j = 1; j <= n; ++j) {
      Field4* f = d4fieldJ(d4, j);
      (void)f4str(f);
      (void)f4double(f);
      (void)f4null(f);
      if (f4type(f) == 'M' || f4type(f) == 'G') (void)f4memoLen(f);
    }
  }
  d4bottom(d4);
  d4skip(d4, -3);
  d4appendStart(d4, 1);
  if (n > 0) f4assign(d4fieldJ(d4, 1), "fuzz");
  d4append(d4);
  d4delete(d4);
  d4pack(d4);
  d4close(d4);
  return 0;
}
