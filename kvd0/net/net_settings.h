// Where the online services go: the vendor's hosts, ports and FTP account, from the
// installation settings (platform/profile: an INI file only its owner may read). Nothing of it
// is built into the program; an unset host makes its service fail with its own message.
//
// Keys of section "install" besides those of prof::InstallSettings: http_port (default 80),
// ftp_port (21), web_port (80: the connection test), ftp_ca_file (a certificate to trust for
// FTP over TLS), remote_command (the remote-maintenance program and its arguments, split at
// blanks, started without a shell), net_timeout (seconds, default 10).
#pragma once

#include <string>

namespace net {

struct Settings {
  std::string serverHost;   // the vendor's server (HTTP API and FTP)
  std::string restoreHost;  // the data-restore FTP server
  std::string webHost;      // the outside host of the connection test ("" skips the test)
  int httpPort = 80, ftpPort = 21, webPort = 80;
  std::string ftpUser, ftpPassword;
  bool ftpTls = true;       // explicit TLS; false only for a server that cannot speak it
  std::string caFile;
  std::string updaterSha256;  // the checksum a downloaded updater must have (hex)
  std::string remoteCommand;
  int timeoutS = 10;     // connects, replies and stalled transfers
  int statusAfterMs = 2000;  // the waiting text shows after this long
  int lingerS = 3;       // the time-out text stays this long
};

// The settings in use: read from the installation settings on first use, unless set before.
const Settings& settings();
void setSettings(const Settings& s);
// Reads them from the installation settings of the main program; problem gets why they could
// not be read ("" when they could or when there are none).
Settings loadSettings(std::string* problem = nullptr);

}  // namespace net
