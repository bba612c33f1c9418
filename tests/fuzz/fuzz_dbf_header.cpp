// Table headers and records from arbitrary bytes: the table opens or gives an error, and reading
// every field of every record, appending and closing never crash, overrun or hang.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = folder() + "/T";
  put(base + ".dbf", data, size);
  put(base + ".fpt", data, size);  // the same bytes as memo files, so memo reads run too
  put(base + ".dbt", data, size);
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
