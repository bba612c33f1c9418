/*
 * Gives the backup and the online services their common steps: messages in the code page, the
 * package name, the settings record of SYS_MAST, file lookup in a folder, and the start of another
 * program. The functions keep no state of their own but read the globals default_dir and
 * trace_str. Those that can fail for a reason the user must know show the message themselves, so
 * their callers just stop.
 */
#include "online_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "CodGeni.h"
#include "P0glob.h"
#include "P0msg.h"
#include "P0tmpmk.h"
#include "dbase.h"
#include "net/net.h"
#include "net/net_settings.h"
#include "platform/archive/archive.h"
#include "platform/codepage/codepage.h"

// fexecve takes the environment as an argument; the other exec calls below use it implicitly.
extern char** environ;

namespace online {

std::string tr(const char* utf8) { return cp::tr(utf8); }

void say(int level, const std::string& a, const std::string& b, const std::string& c) {
  // The nullptr ends the variable argument list of msg. With c given, b is passed too, even when
  // it is empty.
  if (!c.empty()) msg(level, a.c_str(), b.c_str(), c.c_str(), nullptr);
  else if (!b.empty()) msg(level, a.c_str(), b.c_str(), nullptr);
  else msg(level, a.c_str(), nullptr);
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::string packageName() {
  // A code of "ABC" padded with blanks gives "ABC.ZIP". A blank code, or one that arc::bareName
  // refuses, gives an empty name, which callers must test for.
  std::string code = rtrim(trace_str.substr(0, 10));
  std::string name = code + ".ZIP";
  return code.empty() || !arc::bareName(name) ? std::string() : name;
}

std::string dataPath(const std::string& name) { return default_dir + "/" + name; }

bool readSys(Code4* code, std::string& bakPath, std::string& isRo) {
  bakPath.clear();
  isRo.clear();
  ch_dir(default_dir.c_str());
  CodGeni g;
  g.assignCb(code);
  bool opened = false;
  if (chk_sys(0, &g) != 0) {
    say(0, tr("開檔錯誤1!"));
  } else if (g.net_use2("SYS_MAST", "Kvd\\online", __LINE__) != 0) {
    say(0, tr("開檔錯誤2!"));
  } else {
    // True means the table was opened, not that record "01" was found; without the record both
    // outputs stay blank.
    opened = true;
    g.order("SYS_MAST");
    if (g.seek2("01", "Kvd\\online", __LINE__) == 0) {
      if (Field4* f = d4field(g.curData(), "BAK_PATH")) bakPath = rtrim(f4str(f));
      if (Field4* f = d4field(g.curData(), "IS_RO")) isRo = rtrim(f4str(f));
    }
  }
  ch_dir(default_dir.c_str());
  // This closes every table of the instance, so a caller must not hold one open across readSys.
  code4close(code);
  return opened;
}

std::string lower(std::string s) {
  // The cast matters for code-page bytes above 127: a negative char passed to tolower is
  // undefined.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool hasTail(const std::string& name, const char* lowerTail) {
  std::string l = lower(name);
  size_t n = std::char_traits<char>::length(lowerTail);
  // The size must be strictly greater, so a file named just ".dbf" does not count. The tail has to
  // be given in lower case, since only the name is converted.
  return l.size() > n && l.compare(l.size() - n, n, lowerTail) == 0;
}

bool connectionCheck() {
  if (IsInternetConnected()) return true;
  say(0, tr("請先連上Internet再試!﹝尚未連線﹞"));
  return false;
}

bool serverOfCode(std::string& host) {
  if (GetHTTPADDR(host, trace_str.c_str())) return true;
  // On failure host holds the text to show, not a server name.
  say(1, host);
  return false;
}

std::string packageOrSay() {
  std::string p = packageName();
  if (p.empty()) say(0, tr("未設定安裝代號,作業中止!"));
  return p;
}

std::vector<std::string> tableFiles(const std::string& folder) {
  std::vector<std::string> out;
  DIR* d = opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name[0] == '#' || !(hasTail(name, ".dbf") || hasTail(name, ".fpt"))) continue;
    struct stat st;
    // lstat does not follow links, so a symbolic link to a table is left out along with folders.
    if (lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(name);
  }
  closedir(d);
  // readdir promises no order; sorting keeps the member order of an archive the same from run to
  // run.
  std::sort(out.begin(), out.end());
  return out;
}

std::string findCi(const std::string& folder, const std::string& name) {
  std::string want = lower(name), found;
  DIR* d = opendir(folder.c_str());
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    // Gives the spelling found on disk. When several names match and none exactly, the last one
    // read stands.
    if (lower(e->d_name) == want) {
      found = e->d_name;
      if (found == name) break;  // the exact spelling wins
    }
  }
  closedir(d);
  return found;
}

bool startDetached(const std::vector<std::string>& argv, int fd) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int report[2];
  // The pipe tells whether exec worked: a successful exec closes the write end through O_CLOEXEC
  // and the parent reads end of file, while a failed one sends its errno.
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // The program runs in a grandchild that init adopts, so nothing waits for it here.
    close(report[0]);
    pid_t grand = fork();
    if (grand == 0) {
      // A session of its own detaches the program from this terminal.
      setsid();
      if (fd >= 0) {
        fcntl(fd, F_SETFD, 0);  // an updater that is a script is read by its interpreter through the descriptor
        fexecve(fd, args.data(), environ);
      }
      else if (argv[0].find('/') != std::string::npos) execv(args[0], args.data());
      else execvp(args[0], args.data());
      // Reached only when exec failed; errno is saved before write can change it.
      int err = errno;
      (void)!write(report[1], &err, sizeof err);
      // _exit leaves out the exit handlers and stdio buffers copied from the parent, which must
      // not run or be flushed twice.
      _exit(127);
    }
    _exit(grand < 0 ? 1 : 0);
  }
  // The parent's own write end must be closed first, or the read below would never see end of
  // file.
  close(report[1]);
  int status = 0;
  waitpid(child, &status, 0);
  int err = 0;
  ssize_t n = read(report[0], &err, sizeof err);  // nothing: the program is running
  close(report[0]);
  // Success needs both a second fork that worked (child status 0) and an empty pipe.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

FtpAccount ftpAccount() {
  const net::Settings& s = net::settings();
  // The values are positional: user and password swapped would still compile.
  return {s.ftpUser, s.ftpPassword, s.ftpPort};
}

}  // namespace online
