// Memo files from arbitrary bytes under a sound table: the first 16 bytes give the block numbers
// of four records, the rest is the .FPT (or, when the first byte is odd, the .DBT). Reading,
// replacing and compressing memos never crash, overrun or hang.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/xbase/d4all.h"

namespace {

const std::string& folder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/fuzz_memo_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}

void put(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A dBASE III (.DBT) or FoxPro (.FPT) table of four records: NAME C(4), NOTE M(10).
std::string table(bool dbt, const uint32_t blocks[4]) {
  std::string h(32 + 2 * 32 + 1, '\0');
  h[0] = static_cast<char>(dbt ? 0x83 : 0xF5);
  h[4] = 4;
  h[8] = static_cast<char>(h.size());
  h[10] = 1 + 4 + 10;
  std::memcpy(&h[32], "NAME", 4);
  h[32 + 11] = 'C';
  h[32 + 16] = 4;
  std::memcpy(&h[64], "NOTE", 4);
  h[64 + 11] = 'M';
  h[64 + 16] = 10;
  h[96] = 0x0D;
  for (int i = 0; i < 4; ++i) {
    // the deleted flag, NAME, and the block number filling NOTE (no terminating NUL): mostly a
    // block inside the fuzzed file, so that its checks run, sometimes any number
    char rec[16];
    const uint32_t b = (blocks[i] & 0x80000000u) ? blocks[i] % 4000000000u : blocks[i] % 256u;
    std::snprintf(rec, sizeof rec, " rec %10u", b);
    h.append(rec, 15);
  }
  h += '\x1a';
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  uint32_t blocks[4];
  std::memcpy(blocks, data, 16);
  bool dbt = data[0] & 1;
  const std::string base = folder() + "/M";
  std::remove((base + ".fpt").c_str());
  std::remove((base + ".dbt").c_str());
  put(base + ".dbf", table(dbt, blocks).data(), table(dbt, blocks).size());
  put(base + (dbt ? ".dbt" : ".fpt"), data + 16, size - 16);
  Code4 cb;
  cb.logFile = "";
  cb.accessMode = OPEN4DENY_RW;
  Data4* d4 = d4open(&cb, base.c_str());
  if (!d4) return 0;
  Field4* note = d4field(d4, "NOTE");
  for (int rc = d4top(d4); rc == 0; rc = d4skip(d4, 1)) {
    (void)f4memoLen(note);
    (void)f4memoStr(note);
  }
  if (!dbt) {
    d4go(d4, 2);
    f4memoAssign(note, "a new memo");
    d4write(d4, -1);
    d4memoCompress(d4);
    d4go(d4, 2);
    (void)f4memoStr(note);
  }
  d4close(d4);
  return 0;
}
