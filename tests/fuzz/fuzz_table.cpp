// A whole table through the engine: a sound table with a compound index (plain, unique and
// descending tags) and a memo file, made once by the engine; each input changes bytes of its
// .CDX and .FPT (pairs of a position and a byte), so that the damaged files are real ones. The
// table is opened, every tag walked both ways, keys sought, a record changed and one appended:
// never a crash, an overrun or a hang.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/xbase/d4all.h"

namespace {

const std::string& folder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/fuzz_table_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Sound {
  std::string dbf, cdx, fpt;
};

const Sound& sound() {
  static Sound s = [] {
    const FIELD4INFO fields[] = {{"CODE", 'C', 6, 0, 0}, {"NAME", 'C', 12, 0, 0}, {"QTY", 'N', 8, 2, 0},
                                 {"NOTE", 'M', 10, 0, 0}, {nullptr, 0, 0, 0, 0}};
    const TAG4INFO tags[] = {{"T_CODE", "CODE", ".NOT. DELETED()", 0, 0},
                             {"T_NAME", "NAME", nullptr, r4uniqueContinue, 0},
                             {"T_DESC", "NAME+CODE", nullptr, 0, r4descending},
                             {"T_QTY", "QTY", nullptr, 0, 0},
                             {nullptr, nullptr, nullptr, 0, 0}};
    Code4 cb;
    cb.logFile = "";
    cb.accessMode = OPEN4DENY_RW;
    const std::string base = folder() + "/SOUND.DBF";
    Data4* d4 = d4create(&cb, base.c_str(), fields, tags);
    if (!d4) std::abort();
    char b[32];
    for (int i = 1; i <= 400; ++i) {
      d4appendStart(d4, 0);
      d4blank(d4);
      std::snprintf(b, sizeof b, "C%04d", (i * 37) % 1000);
      f4assign(d4field(d4, "CODE"), b);
      std::snprintf(b, sizeof b, "name %d", i % 60);
      f4assign(d4field(d4, "NAME"), b);
      f4assignDouble(d4field(d4, "QTY"), i / 4.0);
      if (i % 3 == 0) f4memoAssign(d4field(d4, "NOTE"), std::string(static_cast<size_t>(i % 200), 'm').c_str());
      if (d4append(d4) != 0) std::abort();
    }
    d4close(d4);
    Sound out{readAll(base), readAll(folder() + "/SOUND.CDX"), readAll(folder() + "/SOUND.FPT")};
    return out;
  }();
  return s;
}

// pairs of (4 position bytes, 1 value byte): the first half go to the .CDX, the rest to the .FPT
void damage(std::string* file, const uint8_t* p, size_t pairs) {
  for (size_t k = 0; k < pairs && !file->empty(); ++k, p += 5) {
    uint32_t at;
    std::memcpy(&at, p, 4);
    (*file)[at % file->size()] = static_cast<char>(p[4]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Sound& s = sound();
  if (size < 1) return 0;
  const size_t pairs = (size - 1) / 5;
  const size_t toIndex = data[0] & 1 ? pairs : (pairs + 1) / 2;
  std::string cdx = s.cdx, fpt = s.fpt;
  damage(&cdx, data + 1, toIndex);
  damage(&fpt, data + 1 + toIndex * 5, pairs - toIndex);
  const std::string base = folder() + "/T";
  put(base + ".DBF", s.dbf);
  put(base + ".CDX", cdx);
  put(base + ".FPT", fpt);
  std::remove((base + ".JNL").c_str());
  Code4 cb;
  cb.logFile = "";
  cb.accessMode = (data[0] & 2) ? OPEN4DENY_NONE : OPEN4DENY_RW;
  cb.errOpen = 0;
  Data4* d4 = d4open(&cb, (base + ".DBF").c_str());
  if (!d4) return 0;
  for (const char* tag : {"T_CODE", "T_NAME", "T_DESC", "T_QTY"}) {
    cb.errTagName = 0;
    Tag4* t = d4tag(d4, tag);
    if (!t) continue;
    d4tagSelect(d4, t);
    int steps = 0;
    for (int rc = d4top(d4); rc == 0 && !d4eof(d4) && steps < 2000; rc = d4skip(d4, 1), ++steps) (void)t4keyCurrent(t);
    steps = 0;
    for (int rc = d4bottom(d4); rc == 0 && !d4bof(d4) && steps < 2000; rc = d4skip(d4, -1), ++steps) (void)t4keyCurrent(t);
    d4seek(d4, "C03");
    d4seek(d4, "name 5");
    d4seekDouble(d4, 12.5);
  }
  d4tagSelect(d4, nullptr);
  if (d4go(d4, 7) == 0) {
    (void)f4memoStr(d4field(d4, "NOTE"));
    f4assign(d4field(d4, "NAME"), "changed");
    f4memoAssign(d4field(d4, "NOTE"), "a new memo");
    d4write(d4, -1);
  }
  d4appendStart(d4, 0);
  d4blank(d4);
  f4assign(d4field(d4, "CODE"), "NEW1");
  d4append(d4);
  d4unlock(d4);
  d4close(d4);
  return 0;
}
