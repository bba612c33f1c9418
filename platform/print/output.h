// Output of the renderers into a file descriptor (the print layer's own helper).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>

namespace prt {

// Writes everything it is given to fd, through short writes and interrupts; false on a failure
// (errno says which).
inline std::function<bool(const char*, std::size_t)> fdWriter(int fd) {
  return [fd](const char* p, std::size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  };
}

}  // namespace prt
