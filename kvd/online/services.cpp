// The online-services list and the services 0 to 5 (site note, address, remote maintenance,
// version check, updater download and start).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Msg_box.h"
#include "P0glob.h"
#include "P0msg.h"
#include "P0tmpmk.h"
#include "net/CFTPclient.h"
#include "net/net.h"
#include "net/net_settings.h"
#include "net/pvoSession.h"
#include "online_util.h"
#include "platform/profile/sha256.h"

using namespace online;

namespace {

// The host of the current service (the menu's server-host buffer).
std::string g_host;

void dialUpHint() { say(1, tr("如為數據機撥接連線，請自行斷線。")); }


// Log-on and the folder "KVD" with the socket client; false after the messages.
bool ftpSteps(CFTPclient& ftp) {
  // On true the session stays open and the caller must log off. On false the callers just return,
  // so a failed folder change has to log off here first.
  FtpAccount a = ftpAccount();
  if (!ftp.LogOnToServer(g_host, a.port, a.user, a.password, "", "", "", "", 0, 0)) {
    say(1, ftp.lastText);
    return false;
  }
  if (!ftp.FTPcommand("CWD ./KVD")) {
    say(1, ftp.lastText);
    ftp.LogOffServer();
    dialUpHint();
    return false;
  }
  return true;
}

}  // namespace

void getFtpSite(Code4*, CWnd* menu) {
  // g_host is shared by the services and read by ftpSteps, so each one must fill it before logging
  // on. The connection test stands first: when it fails, serverOfCode is not run and the service
  // ends.
  if (!connectionCheck() || !serverOfCode(g_host)) return;
  CFTPclient ftp(menu);
  if (!ftpSteps(ftp)) return;
  ftp.MoveFileA("ftpsite.txt", dataPath("ftpsite.txt"), true, true);
  say(1, ftp.lastText, " ");
  ftp.LogOffServer();
  dialUpHint();
}

// Asks the server by HTTP which address it sees, keeps the answer in ip.txt and sends that file by
// FTP, named after trace_str with ".ip" added. The host comes straight from the settings here, not
// from serverOfCode.
void sndLocIp(Code4*, CWnd* menu) {
  if (packageOrSay().empty() || !connectionCheck()) return;
  g_host = net::settings().serverHost;
  {
    pvoSession s(menu);
    if (s.connectHttp(g_host.c_str()) == -1) {
      say(0, tr("HTTP 連線失敗，作業中止!"));
      dialUpHint();
      return;
    }
    std::string answer = s.SendGetReq("/qeldll/qelapi.dll?getIP", 15);
    s.free();
    ch_dir(default_dir.c_str());
    FILE* f = std::fopen(dataPath("ip.txt").c_str(), "wb");
    bool written = f && std::fwrite(answer.data(), 1, answer.size(), f) == answer.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts as well; after a
    // short write or a failed close the file is not sent.
    if (f) written = std::fclose(f) == 0 && written;
    if (written) {
      CFTPclient ftp(menu);
      if (ftpSteps(ftp)) {
        ftp.MoveFileA(rtrim(trace_str) + ".ip", dataPath("ip.txt"), true, false);
        say(1, ftp.lastText, answer);
        ftp.LogOffServer();
      }
    }
  }
  dialUpHint();
}

void runRemote(Code4*, CWnd*) {
  // The configured command is split at white space with no regard to quotes, so a program path
  // containing a blank would become two arguments. An empty setting gives an empty argv and leads
  // to the message.
  std::istringstream words(net::settings().remoteCommand);
  std::vector<std::string> argv;
  for (std::string w; words >> w;) argv.push_back(w);
  if (argv.empty() || !startDetached(argv)) say(0, tr("pcAnywhere 不存在!"));
}

void chkNewVer(Code4*, CWnd* menu) {
  if (!connectionCheck() || !serverOfCode(g_host)) return;
  CFTPclient ftp(menu);
  if (!ftpSteps(ftp)) return;
  ftp.setAllSize(0);
  std::string file = dataPath("new.ver");
  if (!ftp.MoveFileA("new.ver", file, true, true)) {
    say(1, ftp.lastText);
    ftp.LogOffServer();
    dialUpHint();
    return;
  }
  ftp.LogOffServer();
  std::string server;
  get_ver(server, file.c_str(), 5);
  server = rtrim(server);
  // Both sides lose their trailing blanks, so padding cannot decide the comparison: "7.1" against
  // "7.1  " would otherwise differ at the fourth byte.
  std::string mine = rtrim(version_no);
  // the first 5 bytes, byte by byte
  if (std::strncmp(server.c_str(), mine.c_str(), 5) > 0)
    say(0, tr("有比目前更新版之程式軟體!"), tr("原有版本:") + mine + tr(" 新版本:") + server);
  else
    say(0, tr("無比目前更新版之程式軟體!"), tr("版本:") + mine);
  dialUpHint();
}

void getNewVer(Code4* code, CWnd* menu) {
  if (!connectionCheck()) return;
  // A trace_str beginning with "TST" takes the host from the settings; any other has it looked up
  // by serverOfCode, and a failed lookup ends the service.
  if (trace_str.compare(0, 3, "TST") == 0) g_host = net::settings().serverHost;
  else if (!serverOfCode(g_host)) return;
  std::string bak, isRo;
  // Only the success of readSys matters here; the two strings it fills are not used further on.
  if (!readSys(code, bak, isRo)) return;
  pvoSession s(menu);
  if (s.connectHttp(g_host.c_str()) == -1) {
    say(0, tr("HTTP 連線失敗，作業中止!"));
    return;
  }
  FtpAccount a = ftpAccount();
  if (s.connectFtp(g_host.c_str(), a.user.c_str(), a.password.c_str()) == -1) {
    say(0, tr("FTP 連線開啟失敗，作業中止!"));
    return;
  }
  if (!s.FtpSetCurrentDirectory1("KVD")) {
    say(0, tr("FTP 資料夾切換檔失敗，作業中止!"), "KVD");
    return;
  }
  // The download goes to the same path that runSetup opens. On -1, CheckAbort tells a cancelled
  // transfer from a failed one, which only changes the message.
  if (s.TraBakFil("kvd_upd.exe", dataPath("kvd_upd.exe").c_str()) == -1) {
    say(0, s.CheckAbort() ? tr("FTP 傳檔取消，作業中止!") : tr("FTP 傳檔失敗，作業中止!"));
    return;
  }
  s.free();
  say(0, tr("新版本下載完成，ＯＫ!"), tr("請進行【5啟動新版軟體ＳＥＴＵＰ程式】"));
}

int runSetup(Code4*, CWnd*) {
  std::string path = dataPath("kvd_upd.exe");
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
  // O_CLOEXEC closes the descriptor in a program started by exec.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;  // nothing to start: the menu stays
  // The checksum is taken from the very file that is then started.
  prof::Sha256 h;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) h.update(std::string_view(buf, size_t(n)));
  auto digest = h.finish();
  std::string got = prof::toHex(digest.data(), digest.size());
  std::string want = net::settings().updaterSha256;
  // The comparison below is exact, so the configured checksum is put into lower case first and may
  // be written in capitals.
  for (char& c : want) c = char(std::tolower(static_cast<unsigned char>(c)));
  struct stat st;
  // n is still negative after a read error, so a partly read file is refused even though
  // h.finish() gave a digest. An empty setting refuses too: without a configured checksum nothing
  // starts. fstat must come before the S_ISREG test, which reads the st it fills.
  if (n < 0 || want.empty() || got != want || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    say(0, tr("更新程式檢查碼不符,作業中止!"));
    return 0;
  }
  // Adds the owner's execute bit and keeps the other permissions; the mask drops the file type
  // bits. A mode of 0100644 becomes 0644 and then 0744. Working on fd rather than the path keeps
  // this on the file that was hashed.
  fchmod(fd, (st.st_mode & 07777) | S_IXUSR);
  bool started = startDetached({path}, fd);
  ::close(fd);
  return started ? 1 : 0;
}

// Shows the list again after each service until the user leaves it. The result is 1 only when the
// updater was started, otherwise 0. The switch compares the digit that begins each entry, so texts
// and cases must be changed together.
int OnOnline(Code4* code, CWnd* menu) {
  static const char* const kAnswers[] = {
      "0取得電腦公司ＦＴＰ站台網址", "1傳送本地ＩＰ位址至電腦公司", "2啟動連線遙控軟體以接受維護",
      "3檢查網站上是否有更新版軟體", "4由Internet網站下載新版軟體", "5啟動新版軟體ＳＥＴＵＰ程式",
      "6打包並傳送資料檔給電腦公司", "7自電腦公司傳回資料並解壓縮"};
  for (;;) {
    CChoMsg list(menu);
    for (const char* a : kAnswers) list.add(tr(a).c_str());
    if (list.DoModal() != 1) return 0;
    switch (list.getResult()) {
      case '0': getFtpSite(code, menu); break;
      case '1': sndLocIp(code, menu); break;
      case '2': runRemote(code, menu); return 0;
      case '3': chkNewVer(code, menu); break;
      case '4': getNewVer(code, menu); break;
      case '5':
        // A nonzero result of tesExcl keeps the updater from starting and returns to the list.
        if (tesExcl(code, menu) != 0) break;
        return runSetup(code, menu);
      case '6': sndData(code, menu); break;
      case '7': getData(code, menu); break;
      default: return 0;
    }
    // The next round starts from the default folder again, whatever folder a service left current.
    ch_dir(default_dir.c_str());
  }
}
