// Small helpers of the engine: zeroed allocation and bounded copies of texts and path pieces.
#include <cstdlib>
#include <cstring>

#include "platform/xbase/d4all.h"

void* u4alloc(long long n) {
  if (n < 0) return nullptr;
  // calloc(0) may give nullptr; a caller asking for nothing still gets a block it may free
  return std::calloc(1, n == 0 ? 1 : static_cast<size_t>(n));
}

void u4free(void* p) { std::free(p); }

long u4switch() { return 0; }  // one build: no client/server, no other switches to report

int u4ncpy(char* to, const char* from, unsigned len) {
  if (to == nullptr || len == 0) return 0;
  unsigned n = 0;
  if (from != nullptr)
    while (n + 1 < len && from[n] != '\0') {
      to[n] = from[n];
      ++n;
    }
  to[n] = '\0';
  return static_cast<int>(n);
}

// The name piece of `from`: without its folder unless givePath, without its extension unless
// giveExt. The extension is the part after the last "." of the last path element. A result that
// does not fit (with its terminator) into len is cut and gives e4result.
int u4namePiece(char* result, unsigned len, const char* from, int givePath, int giveExt) {
  if (result == nullptr || len == 0) return e4parm;
  result[0] = '\0';
  if (from == nullptr) return e4parmNull;
  size_t total = std::strlen(from);
  size_t nameStart = 0;
  for (size_t i = 0; i < total; ++i)
    if (from[i] == '/') nameStart = i + 1;
  size_t extStart = total;  // position of the "." of the extension, or total
  for (size_t i = total; i > nameStart; --i)
    if (from[i - 1] == '.') {
      extStart = i - 1;
      break;
    }
  size_t begin = givePath ? 0 : nameStart;
  size_t end = giveExt ? total : extStart;
  size_t n = end - begin;
  if (n + 1 > len) {
    u4ncpy(result, from + begin, len);
    return e4result;
  }
  std::memcpy(result, from + begin, n);
  result[n] = '\0';
  return 0;
}
