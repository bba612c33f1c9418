/*
 * Keeps an INI text as a list of lines, each holding its raw text beside the section, key and
 * value found in it: lookups go by the parsed fields, and writing back joins the raw ones. A
 * change loads the file into an Ini, alters one or more entries in memory and hands the whole list
 * to saveIni. The program profile is loaded again on each call, so no state is shared between
 * calls. loadInstallSettings first tests the opened file's type, owner and mode, then parses it
 * the same way. The password functions at the end work on strings alone and touch no file.
 */
#include "platform/profile/profile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/profile/sha256.h"

namespace prof {
namespace {

// Returns a view into the caller's text, so it is valid only as long as that text; a line of
// nothing but blanks becomes an empty view.
std::string_view strip(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Folds only A to Z, whatever the locale: "FTP_TLS" equals "ftp_tls", while all other bytes must
// match exactly.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Takes off one pair of quotes at most. The size test keeps a value that is a single quote
// character from counting as both its opening and its closing quote.
std::string unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// Quotes a value whose outer blanks parse would strip, or whose own leading quote unquote might
// take off. The value "a" with its quotes is written as ""a"", and reading removes just the outer
// pair.
std::string entryLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '=';
  bool quote = !value.empty() && (value.front() == ' ' || value.back() == ' ' ||
                                  value.front() == '"' || value.front() == '\t');
  if (quote) line += '"';
  line += value;
  if (quote) line += '"';
  return line;
}

// Reads errno, so it has to run before any other system call can overwrite it.
std::string errnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Appends until end of file, going on after a signal interrupts a read. On failure text may hold
// the part read so far, so callers look at the result before using it.
IoResult readAll(int fd, const std::string& path, std::string& text) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {false, false, errnoText("cannot read", path)};
    if (n == 0) return {};
    text.append(buf, static_cast<std::size_t>(n));
  }
}

// Creates each missing folder from the top down: for "/home/u/.config" it tries "/home", "/home/u"
// and then the whole path. Starting at 1 skips the leading slash, which would give an empty name.
// A folder that exists is left as it is; new ones are open to their owner only.
IoResult mkdirs(const std::string& dir) {
  for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return {false, false, errnoText("cannot create folder", part)};
  }
  return {};
}

}  // namespace

// Replaces whatever the object held. Lines that are no entry are stored too, with an empty key,
// because text() can only write back what is in the list.
void Ini::parse(std::string_view text) {
  lines_.clear();
  std::string section;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line line{std::string(raw), section, {}, {}};
    std::string_view s = strip(raw);
    if (!s.empty() && s.front() == '[' && s.back() == ']') {
      section = std::string(strip(s.substr(1, s.size() - 2)));
      // A header counts as a line of its own section, so set finds a section that has no entries
      // yet and can add below the header.
      line.section = section;
    } else if (!s.empty() && s.front() != ';' && s.front() != '#') {
      std::size_t eq = s.find('=');
      // A line without "=" or with nothing before it, such as "=5", keeps an empty key: lookups
      // pass over it, but it is still written back.
      if (eq != std::string_view::npos && eq > 0) {
        line.key = std::string(strip(s.substr(0, eq)));
        line.value = unquote(strip(s.substr(eq + 1)));
      }
    }
    lines_.push_back(std::move(line));
  }
}

// Ends every line with a bare newline, so a file that had CR LF endings, or no newline after its
// last line, comes back with plain newlines throughout.
std::string Ini::text() const {
  std::string out;
  for (const Line& l : lines_) out += l.raw + "\n";
  return out;
}

std::optional<std::string> Ini::get(std::string_view section, std::string_view key) const {
  for (const Line& l : lines_)
    if (!l.key.empty() && sameName(l.section, section) && sameName(l.key, key)) return l.value;
  return std::nullopt;
}

std::string Ini::getString(std::string_view section, std::string_view key,
                           std::string_view def) const {
  auto v = get(section, key);
  return v ? *v : std::string(def);
}

int Ini::getInt(std::string_view section, std::string_view key, int def) const {
  auto v = get(section, key);
  if (!v) return def;
  const char* p = v->c_str();
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long long n = 0;
  // The bound on n stops the loop before a long row of digits can overflow long long; the clamp
  // below then applies. "12abc" gives 12, "-5" gives -5 and "99999999999" gives 2147483647.
  for (; *p >= '0' && *p <= '9' && n < 10000000000LL; ++p) n = n * 10 + (*p - '0');
  if (n > 2147483647LL) n = 2147483647LL;
  return static_cast<int>(negative ? -n : n);
}

// One pass looks for the key and, in case it is absent, remembers where the section's text ends.
// With the lines "[a]", "x=1", "" and "[b]", adding y to a records index 1 and inserts at index 2,
// so the blank line still separates the sections.
void Ini::set(std::string_view section, std::string_view key, std::string_view value) {
  std::size_t lastOfSection = lines_.size();
  bool sectionSeen = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Line& l = lines_[i];
    if (!sameName(l.section, section)) continue;
    if (!l.key.empty() && sameName(l.key, key)) {
      // Keeps the key as the file spells it but rebuilds the rest of the line: setting "port" to 2
      // turns "Port = 1" into "Port=2".
      l.raw = entryLine(l.key, value);
      l.value = std::string(value);
      return;
    }
    sectionSeen = true;
    // New entries go after the last non-blank line of the section.
    if (!strip(l.raw).empty()) lastOfSection = i;
  }
  if (!sectionSeen && !section.empty()) {
    // A blank line sets the new section apart from the text above it; it is filed under the
    // section before, where it stands.
    if (!lines_.empty() && !strip(lines_.back().raw).empty()) lines_.push_back({"", lines_.back().section, {}, {}});
    lines_.push_back({"[" + std::string(section) + "]", std::string(section), {}, {}});
    lastOfSection = lines_.size() - 1;
  } else if (!sectionSeen) {
    // The largest size_t plus 1 wraps to 0 at the insertion below. Entries without a section must
    // precede the first header, or the next parse would assign them to that header's section.
    lastOfSection = static_cast<std::size_t>(-1);  // the nameless section: at the very top
  }
  Line entry{entryLine(key, value), std::string(section), std::string(key), std::string(value)};
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastOfSection + 1), std::move(entry));
}

// Takes out the first match only; a second entry of the same key then becomes the one that get
// finds.
bool Ini::remove(std::string_view section, std::string_view key) {
  for (auto it = lines_.begin(); it != lines_.end(); ++it)
    if (!it->key.empty() && sameName(it->section, section) && sameName(it->key, key)) {
      lines_.erase(it);
      return true;
    }
  return false;
}

IoResult loadIni(const std::string& path, Ini& out) {
  // Emptied first, so after any failure the caller holds an empty Ini and its lookups return their
  // defaults.
  out.parse("");
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {false, true, "no file " + path};
    return {false, false, errnoText("cannot open", path)};
  }
  std::string text;
  IoResult r = readAll(fd, path, text);
  close(fd);
  if (r.ok) out.parse(text);
  return r;
}

// The temporary file lies in the target's own folder because rename cannot cross file systems.
// Each step runs only if those before it succeeded, and the old file stays in place until the
// final rename.
IoResult saveIni(const std::string& path, const Ini& ini, mode_t mode) {
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  if (slash != std::string::npos && slash > 0) {
    IoResult made = mkdirs(dir);
    if (!made.ok) return made;
  }
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return {false, false, errnoText("cannot write", path)};
  std::string text = ini.text();
  // The mode is set before any text is written, so the content is never on disk under a wider mode
  // than the one asked for.
  bool ok = fchmod(fd, mode) == 0;
  for (std::size_t done = 0; ok && done < text.size();) {
    // write may take only part of the data, so done moves on by what was accepted and the rest is
    // offered again.
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // The data is forced to disk before the rename; otherwise a power cut could leave the new name
  // on a file whose content never arrived.
  ok = ok && fsync(fd) == 0;
  // close stands first so that the descriptor is released even when an earlier step failed.
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // The message is made before unlink, which may change errno.
    IoResult r{false, false, errnoText("cannot write", path)};
    unlink(temp.c_str());
    return r;
  }
  return {};
}

// A relative XDG_CONFIG_HOME is ignored. Without a HOME the result is "./.config", relative to the
// working folder.
std::string configDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] ? home : ".") + "/.config";
}

std::string programProfilePath(std::string_view program) {
  return configDir() + "/" + std::string(program) + ".ini";
}

int profileInt(std::string_view program, std::string_view section, std::string_view key, int def) {
  Ini ini;
  // The result is not looked at: when loading fails the Ini is empty and def comes back.
  loadIni(programProfilePath(program), ini);
  return ini.getInt(section, key, def);
}

std::string profileString(std::string_view program, std::string_view section,
                          std::string_view key, std::string_view def) {
  Ini ini;
  loadIni(programProfilePath(program), ini);
  return ini.getString(section, key, def);
}

IoResult writeProfileString(std::string_view program, std::string_view section,
                            std::string_view key, std::string_view value) {
  std::string path = programProfilePath(program);
  Ini ini;
  IoResult r = loadIni(path, ini);
  // A missing file is simply started, but one that exists and cannot be read stops the write;
  // going on would replace it with a file holding this single entry.
  if (!r.ok && !r.missing) return r;
  ini.set(section, key, value);
  return saveIni(path, ini, 0644);
}

// ---- installation settings ---------------------------------------------------------------------

namespace {
constexpr std::string_view kInstall = "install";
}

std::string installSettingsPath(std::string_view program) {
  return configDir() + "/" + std::string(program) + ".install.ini";
}

IoResult loadInstallSettings(const std::string& path, InstallSettings& out) {
  // Back to the defaults first, so a refused file leaves no values from an earlier load.
  out = InstallSettings{};
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {false, true, "no installation settings " + path};
    if (errno == ELOOP) return {false, false, "installation settings " + path + " is a link"};
    return {false, false, errnoText("cannot open", path)};
  }
  struct stat st;
  IoResult r;
  // The tests use the open descriptor, not the path, so they describe the very file that is read
  // afterwards even if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0) {
    r = {false, false, errnoText("cannot read", path)};
  } else if (!S_ISREG(st.st_mode)) {
    r = {false, false, "installation settings " + path + " is not a file"};
  } else if (st.st_uid != geteuid()) {
    r = {false, false, "installation settings " + path + " belong to another user"};
  } else if ((st.st_mode & 077) != 0) {
    r = {false, false, "installation settings " + path + " may be read by others (chmod 600)"};
  }
  std::string text;
  if (r.ok) r = readAll(fd, path, text);
  close(fd);
  if (!r.ok) return r;
  Ini ini;
  ini.parse(text);
  auto s = [&](std::string_view key) { return ini.getString(kInstall, key, ""); };
  out.cusStr = s("cus_str");
  out.traceStr = s("trace_str");
  out.superPass = s("super_pass");
  out.serverHost = s("server_host");
  out.restoreHost = s("restore_host");
  out.webHost = s("web_host");
  out.ftpUser = s("ftp_user");
  out.ftpPassword = s("ftp_password");
  out.ftpTls = ini.getInt(kInstall, "ftp_tls", 1) != 0;
  out.engineFtpPassword = s("engine_ftp_password");
  out.updaterSha256 = s("updater_sha256");
  out.codePage = ini.getInt(kInstall, "code_page", 950);
  out.journalSync = ini.getInt(kInstall, "journal_sync", 0) != 0;
  return {};
}

IoResult saveInstallSettings(const std::string& path, const InstallSettings& in) {
  Ini ini;
  IoResult r = loadIni(path, ini);  // keeps the owner's comments
  if (!r.ok && !r.missing) return r;
  ini.set(kInstall, "cus_str", in.cusStr);
  ini.set(kInstall, "trace_str", in.traceStr);
  ini.set(kInstall, "super_pass", in.superPass);
  ini.set(kInstall, "server_host", in.serverHost);
  ini.set(kInstall, "restore_host", in.restoreHost);
  ini.set(kInstall, "web_host", in.webHost);
  ini.set(kInstall, "ftp_user", in.ftpUser);
  ini.set(kInstall, "ftp_password", in.ftpPassword);
  ini.set(kInstall, "ftp_tls", in.ftpTls ? "1" : "0");
  ini.set(kInstall, "engine_ftp_password", in.engineFtpPassword);
  ini.set(kInstall, "updater_sha256", in.updaterSha256);
  ini.set(kInstall, "code_page", std::to_string(in.codePage));
  ini.set(kInstall, "journal_sync", in.journalSync ? "1" : "0");
  // Mode 0600 is what loadInstallSettings demands; with any bit for group or others the next load
  // would refuse the file.
  return saveIni(path, ini, 0600);
}

// ---- passwords ---------------------------------------------------------------------------------

namespace {
// Written into each new hash, and checkPassword uses the number stored there, so changing it
// leaves existing hashes usable.
constexpr unsigned kRounds = 20000;

// Hashes salt and password once, then rounds - 1 times more over the previous digest, salt and
// password. The order of the parts is fixed by the hashes already stored: another order would
// match none of them.
std::string derive(std::string_view salt, std::string_view password, unsigned rounds) {
  std::array<std::uint8_t, 32> h;
  {
    Sha256 s;
    s.update(salt);
    s.update(password);
    h = s.finish();
  }
  for (unsigned i = 1; i < rounds; ++i) {
    Sha256 s;
    s.update(std::string_view(reinterpret_cast<const char*>(h.data()), h.size()));
    s.update(salt);
    s.update(password);
    h = s.finish();
  }
  return toHex(h.data(), h.size());
}

// Turns two digits into one byte, "0a" into 10. Odd length, capital letters or other characters
// give an empty string, which checkPassword takes as a malformed salt.
std::string fromHex(std::string_view hex) {
  auto nibble = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string out;
  if (hex.size() % 2) return out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int a = nibble(hex[i]), b = nibble(hex[i + 1]);
    if (a < 0 || b < 0) return {};
    out += static_cast<char>(a << 4 | b);
  }
  return out;
}
}  // namespace

std::string hashPassword(std::string_view password) {
  std::uint8_t salt[16];
  std::size_t got = 0;
  while (got < sizeof salt) {
    // getrandom may be interrupted or deliver fewer bytes than asked, so the loop goes on until
    // all 16 are filled.
    ssize_t n = getrandom(salt + got, sizeof salt - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) std::abort();  // no randomness: refuse to make a guessable hash
    got += static_cast<std::size_t>(n);
  }
  std::string saltText(reinterpret_cast<const char*>(salt), sizeof salt);
  // The salt is stored as hex, but derive gets its raw bytes; checkPassword must decode it first
  // to reach the same hash.
  return "sha256$" + std::to_string(kRounds) + "$" + toHex(salt, sizeof salt) + "$" +
         derive(saltText, password, kRounds);
}

bool checkPassword(std::string_view stored, std::string_view typed) {
  // sha256$<rounds>$<salt>$<hash>
  if (stored.substr(0, 7) != "sha256$") return false;
  std::string_view rest = stored.substr(7);
  std::size_t a = rest.find('$');
  if (a == std::string_view::npos) return false;
  std::size_t b = rest.find('$', a + 1);
  if (b == std::string_view::npos) return false;
  std::string_view roundsText = rest.substr(0, a);
  unsigned rounds = 0;
  for (char c : roundsText) {
    // The limit is tested before each digit is added, so rounds cannot pass 10000009 and the
    // multiplication cannot overflow.
    if (c < '0' || c > '9' || rounds > 1000000) return false;
    rounds = rounds * 10 + static_cast<unsigned>(c - '0');
  }
  std::string salt = fromHex(rest.substr(a + 1, b - a - 1));
  std::string_view want = rest.substr(b + 1);
  // The length test also keeps the comparison below within want, which it indexes up to 63.
  if (rounds == 0 || salt.empty() || want.size() != 64) return false;
  std::string got = derive(salt, typed, rounds);
  unsigned diff = 0;
  // Differences are gathered over all 64 characters without leaving early, so the time taken does
  // not tell where the first mismatch lies.
  for (std::size_t i = 0; i < 64; ++i) diff |= static_cast<unsigned char>(got[i] ^ want[i]);
  return diff == 0;
}

}  // namespace prof
