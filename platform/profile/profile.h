// INI profiles: the program profile in the user's configuration folder and the installation
// settings, a file only its owner may read.
//
// An INI text is "[section]" lines and "key=value" lines; section and key names compare without
// regard to case, as the profiles of the original platform did. Comments (";" or "#"), blank
// lines and order survive a rewrite; a file is always replaced whole (written beside it, then
// renamed over it), so a failed write never leaves half a profile.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prof {

class Ini {
 public:
  void parse(std::string_view text);
  std::string text() const;
  // The first entry of the key in the section; a value in double quotes loses them.
  std::optional<std::string> get(std::string_view section, std::string_view key) const;
  std::string getString(std::string_view section, std::string_view key,
                        std::string_view def) const;
  // The leading integer of the value (0 when it has none); def when the key is missing.
  int getInt(std::string_view section, std::string_view key, int def) const;
  // Changes the first entry of the key, or adds it at the end of its section (made at the end).
  void set(std::string_view section, std::string_view key, std::string_view value);
  bool remove(std::string_view section, std::string_view key);

 private:
  struct Line {
    std::string raw;      // the line as read or written
    std::string section;  // the section it stands in
    std::string key;      // empty for anything but an entry
    std::string value;
  };
  std::vector<Line> lines_;
};

// The outcome of reading or writing a file; error is a sentence for the user when not ok.
struct IoResult {
  bool ok = true;
  bool missing = false;  // the file does not exist (not an error for a profile)
  std::string error;
};

// A missing file gives an empty Ini and missing = true, ok = false.
IoResult loadIni(const std::string& path, Ini& out);
// Writes beside the file and renames over it; mode is given to the new file.
IoResult saveIni(const std::string& path, const Ini& ini, mode_t mode);

// $XDG_CONFIG_HOME when set and absolute, else $HOME/.config.
std::string configDir();
// configDir()/<program>.ini
std::string programProfilePath(std::string_view program);

// The program profile, read on every call (other sessions may have changed it).
int profileInt(std::string_view program, std::string_view section, std::string_view key, int def);
std::string profileString(std::string_view program, std::string_view section,
                          std::string_view key, std::string_view def);
IoResult writeProfileString(std::string_view program, std::string_view section,
                            std::string_view key, std::string_view value);

// Installation settings: section "install" of an INI file of mode 0600 owned by the user who
// runs the program. Keys: cus_str, trace_str, super_pass (hashPassword form, never the password),
// server_host, restore_host, web_host, ftp_user, ftp_password, ftp_tls (1, the default: FTP over
// TLS; 0 only for a server that cannot speak TLS), engine_ftp_password, updater_sha256,
// code_page (950, the default, or 936: give it to cp::setActive at start-up).
struct InstallSettings {
  std::string cusStr;       // the firm name
  std::string traceStr;     // the installation code
  std::string superPass;    // salted hash of the data-restore password
  std::string serverHost;   // the vendor's server
  std::string restoreHost;  // the data-restore FTP host
  std::string webHost;      // the outside host of the connection test
  std::string ftpUser;
  std::string ftpPassword;
  bool ftpTls = true;
  std::string engineFtpPassword;
  std::string updaterSha256;  // checksum a downloaded updater must match
  int codePage = 950;
  // Each change of a shared table reaches the disk before the next (power-cut safe, many
  // times slower on most disks); off, a change is in the system's cache when its lock goes.
  bool journalSync = false;
};

// configDir()/<program>.install.ini
std::string installSettingsPath(std::string_view program);
// Refuses (ok = false, with the reason) a file that group or others may read or write, a file of
// another owner, a symbolic link, and a file that is not there (missing = true).
IoResult loadInstallSettings(const std::string& path, InstallSettings& out);
IoResult saveInstallSettings(const std::string& path, const InstallSettings& in);

// "sha256$<rounds>$<salt hex>$<hash hex>" of a fresh random salt.
std::string hashPassword(std::string_view password);
// Whether the typed password matches a hashPassword text (compared in constant time); any
// other stored form matches nothing.
bool checkPassword(std::string_view stored, std::string_view typed);

}  // namespace prof
