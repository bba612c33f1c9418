/*
 * Opens a TCP connection by trying the host's resolved addresses in order until one accepts. The
 * attempts are non-blocking and share one deadline; the first socket that connects is kept and the
 * failed ones are closed at once.
 */
#include "socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace inet {

bool Socket::connect(const std::string& host, int port, int timeoutMs) {
  close();
  error_.clear();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) {
    error_ = gai_strerror(rc);
    return false;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (addrinfo* a = list; a && fd_ < 0; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error_ = std::strerror(errno);
      continue;
    }
    bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    if (!ok && errno == EINPROGRESS) {
      // With 3000 ms in all, a first address that used 2000 leaves 1000 here; at zero or less poll
      // is skipped and it counts as a time-out.
      long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd p{fd, POLLOUT, 0};
      int n = left > 0 ? ::poll(&p, 1, int(left)) : 0;
      int err = 0;
      socklen_t len = sizeof err;
      // POLLOUT also comes for a refused connection, so SO_ERROR decides.
      if (n == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) ok = true;
      else error_ = n == 0 ? "time-out" : std::strerror(err ? err : errno);
    } else if (!ok) {
      error_ = std::strerror(errno);
    }
    if (ok) {
      // Callers of fd() get a blocking socket.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      fd_ = fd;
    } else {
      ::close(fd);
    }
  }
  freeaddrinfo(list);
  return fd_ >= 0;
}

void Socket::close() {
  if (fd_ >= 0) ::close(fd_);
  // Lets close() run twice.
  fd_ = -1;
}

}  // namespace inet
