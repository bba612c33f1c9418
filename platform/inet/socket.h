// A TCP connection opened with a time-out; the connection test of the online services.
#pragma once

#include <string>

namespace inet {

class Socket {
 public:
  Socket() = default;
  ~Socket() { close(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Connects to host (a name or an address) and port within timeoutMs; false when no address
  // of the host answers in time (error() then says why).
  bool connect(const std::string& host, int port, int timeoutMs);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace inet
