/*
 * Answers three small questions for the online services: which host belongs to a code, whether the
 * outside host accepts a connection, and what word a received text file begins with. Hosts and
 * time-out come from the shared settings.
 */
#include "net.h"

#include <cstdio>

#include "net_settings.h"
#include "platform/codepage/codepage.h"
#include "platform/inet/socket.h"

bool GetHTTPADDR(std::string& out, const char* code) {
  std::string c = code ? code : "";
  if (c.compare(0, 3, "QEL") == 0) {
    out = net::settings().serverHost;
    return true;
  }
  if (c.compare(0, 3, "TST") == 0) {
    out = "127.0.0.1";
    return true;
  }
  out = cp::tr("ERR 簡稱不符");
  return false;
}

int IsInternetConnected() {
  const net::Settings& s = net::settings();
  if (s.webHost.empty()) return 1;
  inet::Socket sock;
  return sock.connect(s.webHost, s.webPort, s.timeoutS * 1000) ? 1 : 0;
}

namespace {
std::string firstWord(const char* file, size_t maxRead) {
  FILE* f = file ? std::fopen(file, "rb") : nullptr;
  if (!f) return {};
  std::string buf(maxRead, '\0');
  buf.resize(std::fread(buf.data(), 1, maxRead, f));
  std::fclose(f);
  size_t end = buf.find_first_of(" \r\t\n");
  return end == std::string::npos ? buf : buf.substr(0, end);
}
}  // namespace

void get_ver(std::string& out, const char* file, int len) {
  out = "     ";
  FILE* f = file ? std::fopen(file, "rb") : nullptr;
  if (!f) return;
  // This first opening tells an unreadable file, which leaves the blanks in out, from an empty
  // one, which gives an empty text.
  std::fclose(f);
  std::string w = firstWord(file, size_t(len + 1));
  // With len 5, a file beginning "1.2.34" is read as six bytes and cut to "1.2.3".
  out = w.substr(0, size_t(len));
}

void get_ip(std::string& out, const char* file) {
  out = std::string(30, ' ');
  FILE* f = file ? std::fopen(file, "rb") : nullptr;
  if (!f) return;
  std::fclose(f);
  out = firstWord(file, 95);
}
