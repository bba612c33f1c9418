/*
 * Loads the network settings and holds one copy for the whole process. A read goes through
 * settings(), which loads on the first call; setSettings replaces the copy, and since settings()
 * returns a reference, a caller holding it then sees the new values.
 */
#include "net_settings.h"

#include <optional>

#include "platform/profile/profile.h"

namespace net {
namespace {
std::optional<Settings>& current() {
  static std::optional<Settings> s;
  return s;
}
}  // namespace

Settings loadSettings(std::string* problem) {
  Settings out;
  std::string path = prof::installSettingsPath("kvd");
  prof::InstallSettings in;
  prof::IoResult io = prof::loadInstallSettings(path, in);
  if (problem) *problem = io.ok || io.missing ? "" : io.error;
  if (!io.ok) return out;  // unsafe or missing: nothing of it is used
  out.serverHost = in.serverHost;
  out.restoreHost = in.restoreHost;
  out.webHost = in.webHost;
  out.ftpUser = in.ftpUser;
  out.ftpPassword = in.ftpPassword;
  out.ftpTls = in.ftpTls;
  out.updaterSha256 = in.updaterSha256;
  prof::Ini ini;
  // The keys below are not among the fields taken from InstallSettings, so the same file is read
  // again; if that fails, their defaults stay.
  if (prof::loadIni(path, ini).ok) {
    out.httpPort = ini.getInt("install", "http_port", 80);
    out.ftpPort = ini.getInt("install", "ftp_port", 21);
    out.webPort = ini.getInt("install", "web_port", 80);
    out.caFile = ini.getString("install", "ftp_ca_file", "");
    out.remoteCommand = ini.getString("install", "remote_command", "");
    out.timeoutS = ini.getInt("install", "net_timeout", 10);
    if (out.timeoutS <= 0) out.timeoutS = 10;
  }
  return out;
}

const Settings& settings() {
  // A failed load is kept too: the defaults stay in use and the file is not tried again.
  if (!current()) current() = loadSettings();
  return *current();
}

void setSettings(const Settings& s) { current() = s; }

}  // namespace net
