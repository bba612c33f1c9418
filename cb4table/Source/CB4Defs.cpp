/*
 * Supplies the default connection values, the one process-wide presenter for lock waits, and the
 * text helpers that the database and table code share.
 */
#include "cb4table/Source/CB4Defs.h"

#include <poll.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace cb4 {

std::string defaultServerName() { return "localhost"; }
std::string defaultProcessId() { return "08746"; }

namespace {
LockWaitUi g_ui;
}

LockWaitUi setLockWaitUi(LockWaitUi ui) {
  LockWaitUi old = std::move(g_ui);
  g_ui = std::move(ui);
  return old;
}

const LockWaitUi& lockWaitUi() { return g_ui; }

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string format(const char* fmt, ...) {
  va_list ap, again;
  va_start(ap, fmt);
  // A va_list is spent by one pass, so the copy serves the second: the first call measures, the
  // second writes.
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, again);
  va_end(again);
  return out;
}

}  // namespace cb4
