// The data package: the exclusive-use test, packing and sending the tables (service 6), and
// fetching the package back and restoring it (service 7).
//
// A restore never works in the data folder until the package is known good:
//   1. the package is unpacked into a new folder beside the tables, accepting only bare "*.dbf"
//      and "*.fpt" names (and the error-log copy "c4err1.log", which is not restored); any other
//      entry refuses the whole package;
//   2. every table of the data folder is held exclusively;
//   3. each table the package holds, and its index, is moved into a second new folder and the
//      package's file moved in; a failed move puts every file back;
//   4. the holds end, the moved-out files go, and the missing indexes are rebuilt by the table
//      definitions.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "CodGeni.h"
#include "Msg_box.h"
#include "P0copy2.h"
#include "P0glob.h"
#include "P0mov.h"
#include "P0msg.h"
#include "P0tmpmk.h"
#include "dbase.h"
#include "net/net.h"
#include "net/net_settings.h"
#include "net/pvoSession.h"
#include "online_util.h"
#include "platform/archive/archive.h"
#include "platform/profile/profile.h"

using namespace online;

namespace {

bool isLogCopy(const std::string& name) { return lower(name) == "c4err1.log"; }

// Opens every table of the data folder exclusively, the last definition first; the tables stay
// open. The name of the first that could not be opened, "" when all were.
std::string holdAll(Code4* code) {
  int oldErr = code4errOpen(code, 0);
  int oldRo = code4readOnly(code, 0);
  int oldAttempts = code4lockAttempts(code, 1);  // a table in use fails the test at once
  std::string failed;
  for (int i = kDbaseTables - 1; i >= 0 && failed.empty(); --i) {
    std::string file = findCi(default_dir, std::string(dbase_tables[i].def->name) + ".DBF");
    if (file.empty()) continue;
    checkDbfHeader(*code, file.c_str());
    Data4* d = nullptr;
    if (d0use_excl(code, d, dbase_tables[i].def->name) != 0) failed = file;
  }
  code4errOpen(code, oldErr);
  code4readOnly(code, oldRo);
  code4lockAttempts(code, oldAttempts);
  return failed;
}

void sayFailedTest(const std::string& file) {
  say(3, tr("開檔測試失敗"), tr("請確定其他使用者均已離開本系統!"), file);
}

void removeFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::string newFolder(const char* stem) {
  std::string t = default_dir + "/" + stem + "XXXXXX";
  return mkdtemp(t.data()) ? t : std::string();
}

// Moves the unpacked tables in (steps 3 and 4 of the file comment). "" or what failed.
std::string swapIn(Code4* code, const std::string& unpacked, const std::vector<std::string>& names) {
  std::string failed = holdAll(code);
  if (!failed.empty()) {
    code4close(code);
    return "busy:" + failed;
  }
  std::string aside = newFolder(".kvd-old-");
  if (aside.empty()) {
    code4close(code);
    return "no folder";
  }
  struct Move {
    std::string from, to;
  };
  std::vector<Move> done;
  auto move = [&](const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    done.push_back({from, to});
    return true;
  };
  std::string why;
  for (const std::string& n : names) {
    if (isLogCopy(n)) continue;
    std::string existing = findCi(default_dir, n);
    std::string target = existing.empty() ? n : existing;
    if (!existing.empty() && !move(dataPath(existing), aside + "/" + existing)) why = existing;
    if (why.empty() && hasTail(n, ".dbf")) {
      std::string index = findCi(default_dir, n.substr(0, n.size() - 4) + ".CDX");
      if (!index.empty() && !move(dataPath(index), aside + "/" + index)) why = index;
    }
    if (why.empty() && !move(unpacked + "/" + n, dataPath(target))) why = n;
    if (!why.empty()) break;
  }
  if (!why.empty())  // every file back where it was
    for (auto it = done.rbegin(); it != done.rend(); ++it) std::rename(it->to.c_str(), it->from.c_str());
  code4close(code);
  removeFolder(aside);
  return why;
}

// Restores the package at zipPath into the data folder; false after the message.
bool restore(Code4* code, const std::string& zipPath) {
  std::string unpacked = newFolder(".kvd-restore-");
  if (unpacked.empty()) {
    say(0, tr("傳回資料解壓縮失敗,作業中止!"));
    return false;
  }
  std::vector<std::string> names;
  arc::Result r = arc::unpack(
      zipPath, unpacked,
      [](const std::string& n) { return hasTail(n, ".dbf") || hasTail(n, ".fpt") || isLogCopy(n); }, &names);
  bool anyTable = false;
  for (const std::string& n : names) anyTable = anyTable || hasTail(n, ".dbf");
  if (!r.ok || !anyTable) {
    removeFolder(unpacked);
    say(0, tr("傳回資料不合格,作業中止!"));
    return false;
  }
  std::string why = swapIn(code, unpacked, names);
  removeFolder(unpacked);
  if (why.compare(0, 5, "busy:") == 0) {
    sayFailedTest(why.substr(5));
    return false;
  }
  if (!why.empty()) {
    say(0, tr("傳回資料解壓縮失敗,作業中止!"));
    return false;
  }
  // the indexes of the tables moved in are rebuilt
  CodGeni g;
  g.assignCb(code);
  ch_dir(default_dir.c_str());
  for (const DbaseEntry& e : dbase_tables) e.chk(0, &g);
  code4close(code);
  return true;
}

// The FTP part of services 6 and 7: connect, folder "KVD", the transfer; false after the message.
bool ftpTransfer(pvoSession& s, const std::string& host, bool upload, const std::string& name) {
  FtpAccount a = ftpAccount();
  if (s.connectFtp(host.c_str(), a.user.c_str(), a.password.c_str()) == -1) {
    say(0, tr("FTP 連線開啟失敗，作業中止!"));
    return false;
  }
  if (!s.FtpSetCurrentDirectory1("KVD")) {
    say(0, tr("FTP 資料夾切換檔失敗，作業中止!"), "KVD");
    return false;
  }
  std::string local = dataPath(name);
  int rc = upload ? s.SendFil(local.c_str(), name.c_str()) : s.TraBakFil(name.c_str(), local.c_str());
  if (rc == -1) {
    say(0, s.CheckAbort() ? tr("FTP 傳檔取消，作業中止!") : tr("FTP 傳檔失敗，作業中止!"));
    return false;
  }
  return true;
}

}  // namespace

int tesExcl(Code4* code, CWnd*) {
  ch_dir(default_dir.c_str());
  std::string failed = holdAll(code);
  code4close(code);
  ch_dir(default_dir.c_str());
  if (!failed.empty()) {
    sayFailedTest(failed);
    return -1;
  }
  qmt::sweepWorkFiles(default_dir);
  if (tmpfile_dir != default_dir) qmt::sweepWorkFiles(tmpfile_dir);
  return 0;
}

void sndData(Code4* code, CWnd* menu) {
  if (tesExcl(code, menu) != 0) return;
  std::string bak, isRo;
  readSys(code, bak, isRo);
  if (isRo == "1") {
    say(0, tr("唯讀系統不可進行本作業"));
    return;
  }
  std::string package = packageOrSay();
  if (package.empty()) return;
  std::vector<arc::Member> members;
  for (const std::string& n : tableFiles(default_dir)) members.push_back({n, dataPath(n)});
  std::string log = findCi(default_dir, "c4err.log");
  if (!log.empty() && copy2(dataPath(log).c_str(), dataPath("c4err1.log").c_str()) == 0)
    members.push_back({"c4err1.log", dataPath("c4err1.log")});
  arc::Result r = members.empty() ? arc::Result{false, "no tables"} : arc::write(dataPath(package), members);
  if (!r.ok) {
    say(0, tr("備份失敗,作業中止!"));
    return;
  }
  if (!yn_msg(tr("打包已完畢！\n是否連上網際網路並傳送資料？").c_str())) return;
  std::string host;
  if (!connectionCheck() || !serverOfCode(host)) return;
  pvoSession s(menu);
  if (!ftpTransfer(s, host, true, package)) return;
  s.free();
  say(0, tr("備份資料上傳完成，ＯＫ!"));
}

void getData(Code4* code, CWnd* menu) {
  if (tesExcl(code, menu) != 0) return;
  std::string package = packageOrSay();
  if (package.empty()) return;
  ch_dir(default_dir.c_str());
  std::string typed(15, ' ');
  if (pas_msg(menu, tr("請輸入密碼：").c_str(), typed) != 1) return;
  bool match = prof::checkPassword(super_pass, rtrim(typed));
  typed.assign(typed.size(), ' ');
  if (!match) {
    say(0, tr("密碼不符，作業中止！"));
    return;
  }
  if (!yn_msg(tr("是否連上網際網路\n並傳回上次打包之資料？").c_str())) return;
  if (!connectionCheck()) return;
  std::string host;
  if (trace_str.compare(0, 3, "QEL") == 0) host = net::settings().restoreHost;
  else if (!serverOfCode(host)) return;
  pvoSession s(menu);
  if (!ftpTransfer(s, host, false, package)) return;
  s.free();
  say(0, tr("備份資料下載完成，ＯＫ!"));
  ch_dir(default_dir.c_str());
  if (restore(code, dataPath(package)))
    say(0, tr("作業完成。"), tr("請先進行【Z檔案維護】之【5更版】作業。"));
  ch_dir(default_dir.c_str());
}
