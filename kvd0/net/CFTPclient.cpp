/*
 * Runs FTP logon, commands and file transfers through an inet::Client and turns each result into
 * status, lastText and replyClass. LogOnToServer fills server_, which commands and transfers pass
 * on together with dir_, the directory last accepted by a CWD command. Each operation keeps one
 * order: set the client's tick, make the call, give the result to wait_.finish, then to take.
 * Commands and transfers are refused unless a logon has succeeded and LogOffServer has not run
 * since.
 */
#include "CFTPclient.h"

#include <sys/stat.h>

#include "Prog_dlg.h"
#include "net_settings.h"
#include "platform/codepage/codepage.h"

namespace {
enum : int { kConnect = 2, kFile = 17 };
constexpr long long kBlock = 4096;
}  // namespace

CFTPclient::CFTPclient(term::Window* owner)
    : owner_(owner), client_(std::make_unique<inet::Client>()), wait_(owner, "") {}

CFTPclient::~CFTPclient() { LogOffServer(); }

// The reply of the server, or the text of what failed, into lastText and status.
void CFTPclient::take(const inet::Result& r) {
  // The first digit of a three-digit reply code, so 226 gives 2 and 550 gives 5; without a code it
  // is 0.
  replyClass = r.code > 0 ? int(r.code / 100) : 0;
  switch (r.status) {
    case inet::Status::ok:
      status = 0;
      if (!r.reply.empty()) lastText = r.reply;
      return;
    case inet::Status::loginRefused:
      status = -1;
      lastText = "Logon failed";
      return;
    case inet::Status::cannotConnect:
      status = -2;
      lastText = "Unable to connect to server";
      return;
    case inet::Status::localFile:
      status = -4;
      lastText = "Unable to open file on local machine";
      return;
    case inet::Status::timedOut:
      status = -6;
      lastText = wait_.lastStatus.empty() ? cp::tr("回應逾時﹐作業中止.....") : wait_.lastStatus;
      return;
    // Status stays 0 as for a success, so a caller must look at replyClass or lastText to notice
    // the missing file.
    case inet::Status::notFound:
      status = 0;
      lastText = r.reply.empty() ? "550 " + r.detail : r.reply;
      return;
    case inet::Status::cancelled:
      status = -6;
      lastText = "Network error";
      return;
    default:
      status = -6;
      lastText = r.reply.empty() ? "Network error" : r.reply;
      return;
  }
}

bool CFTPclient::LogOnToServer(std::string host, int port, std::string user, std::string pass, std::string,
                               std::string, std::string, std::string, int, int logonType) {
  if (logonType != 0) return false;
  const net::Settings& s = net::settings();
  server_ = {};
  server_.host = host;
  server_.port = port;
  server_.user = user;
  server_.password = pass;
  server_.tls = s.ftpTls;
  server_.caFile = s.caFile;
  server_.timeoutS = s.timeoutS;
  // A directory chosen in an earlier session must not carry over to the new server.
  dir_.clear();
  wait_.setHost(host);
  client_->setTick(wait_.tick(kConnect));
  inet::Result r = client_->ftpLogin(server_);
  wait_.finish(r, kConnect);
  take(r);
  loggedOn_ = r.ok();
  return loggedOn_;
}

bool CFTPclient::FTPcommand(std::string command) {
  if (!loggedOn_) {
    status = -6;
    lastText = "Network error";
    return false;
  }
  // An empty command sends nothing and answers from the class of the previous reply.
  if (command.empty()) return replyClass == 2;
  inet::Result r;
  client_->setTick(wait_.tick(kConnect));
  if (command.compare(0, 4, "CWD ") == 0) {
    // The directory is checked first and kept in dir_ only on success, so a refused CWD leaves the
    // old one in force. "CWD ./in" stores "in".
    std::string dir = command.substr(4);
    if (dir.compare(0, 2, "./") == 0) dir.erase(0, 2);
    r = client_->ftpCheckDir(server_, dir);
    if (r.ok()) dir_ = dir;
  } else {
    r = client_->ftpCommands(server_, dir_, {command});
  }
  wait_.finish(r, kConnect);
  take(r);
  return r.ok() && replyClass == 2;
}

bool CFTPclient::MoveFileA(std::string remote, std::string local, bool, bool get) {
  if (!loggedOn_) {
    status = -6;
    lastText = "Network error";
    return false;
  }
  // A download uses the size already in allSize_, an upload the local file's size; at 0 no
  // progress window is created.
  long long size = allSize_;
  if (!get) {
    struct stat st;
    if (stat(local.c_str(), &st) != 0) {
      status = -4;
      lastText = "Unable to open file on local machine";
      return false;
    }
    size = st.st_size;
  }
  CProgressDlg dlg(326);
  if (size != 0) {
    dlg.Create(owner_);
    // Counted in blocks, rounded up: 10000 bytes make 3. This also keeps sizes beyond 2 GB within
    // int.
    dlg.SetRange32(0, int((size + kBlock - 1) / kBlock));
    dlg.SetStep(1);
    dlg.SetPos(0);
  }
  const std::string word = cp::tr(get ? "己接收:" : "己傳送:");
  client_->setTick(wait_.tick(kFile, &dlg, [&](const inet::Progress& p) {
    if (!dlg.exists()) return;
    dlg.SetPos(int(p.done / kBlock));
    dlg.SetStatus((word + std::to_string(p.done)).c_str());
  }));
  inet::Result r = get ? client_->ftpGet(server_, dir_, remote, local, size) : client_->ftpPut(server_, dir_, local, remote);
  wait_.finish(r, kFile);
  dlg.DestroyWindow();
  take(r);
  return r.ok() && replyClass == 2;
}

void CFTPclient::LogOffServer() {
  client_ = std::make_unique<inet::Client>();  // the old connection says QUIT and closes
  loggedOn_ = false;
}
