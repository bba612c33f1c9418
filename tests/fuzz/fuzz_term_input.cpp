// Terminal input of any bytes at any timing: the parser never crashes, never holds bytes past
// its wait once time has passed, and never keeps growing what it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/term/input_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  term::InputParser p;
  std::int64_t now = 0;
  size_t i = 0;
  while (i < size) {
    // first byte of each chunk: its length (low 4 bits) and the pause before it (high 4 bits)
    unsigned ctl = data[i++];
    size_t n = (ctl & 0x0F) + 1;
    if (n > size - i) n = size - i;
    now += (ctl >> 4) * 4;
    p.feed(std::string_view(reinterpret_cast<const char*>(data + i), n), now);
    i += n;
    while (p.next()) {
    }
  }
  now += term::InputParser::kEscWaitMs + 1;
  p.tick(now);
  while (p.next()) {
  }
  if (p.holding()) std::abort();  // after the wait nothing may stay held
  return 0;
}
