/*
 * Carries out the HTTP and FTP operations of one session and turns their results into return codes
 * and texts. A connect call checks the server and sets an open flag that the later operations
 * require; they then pass the stored host, account and folder to the client again with each call.
 * Most work goes through run, which joins the client to the waiter, while file transfers do the
 * same steps themselves because they add a progress box.
 */
#include "pvoSession.h"

#include <sys/stat.h>

#include "P0msg.h"
#include "Prog_dlg.h"
#include "net_settings.h"
#include "platform/codepage/codepage.h"

namespace {
// These numbers appear on the screen after the waiting and time-out texts.
enum : int {
  kHttpConnect = 1, kFtpConnect = 2, kHttpSend = 3, kFtpFind = 13, kFtpFile = 17,
};
constexpr long long kBlock = 51200;

// "1,234,567"
std::string thousands(long long n) {
  std::string d = std::to_string(n), out;
  // A comma goes in where the digits left are a multiple of three: "1234567" gets one before index
  // 1 (6 left) and one before index 4 (3 left).
  for (size_t i = 0; i < d.size(); ++i) {
    if (i && (d.size() - i) % 3 == 0) out += ',';
    out += d[i];
  }
  return out;
}

std::string trimmed(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  size_t e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

pvoSession::pvoSession(term::Window* owner)
    : owner_(owner), client_(std::make_unique<inet::Client>()), wait_(owner, "") {}

pvoSession::~pvoSession() { free(); }

void pvoSession::free() {
  // Host names and account stay stored, but the cleared flags make the operations fail until a new
  // connect succeeds.
  client_ = std::make_unique<inet::Client>();  // the old one closes its connections
  httpOpen_ = ftpOpen_ = false;
  wait_.end();
}

void pvoSession::showStat(int, const char* text) {
  word_ = "QEL-FTP";
  wait_.show(text ? text : "", nullptr);
}

inet::Server pvoSession::ftpServer() const {
  const net::Settings& s = net::settings();
  inet::Server sv;
  sv.host = ftpHost_;
  sv.port = s.ftpPort;
  sv.user = ftpUser_;
  sv.password = ftpPwd_;
  sv.tls = s.ftpTls;
  sv.caFile = s.caFile;
  sv.timeoutS = s.timeoutS;
  return sv;
}

inet::Result pvoSession::run(int action, const std::function<inet::Result()>& op) {
  // The tick must be set before the operation starts, as it clears the cancel mark and starts the
  // wait anew. A failure sets error_, which later successes do not clear; CheckError does.
  client_->setTick(wait_.tick(action));
  last_ = op();
  wait_.finish(last_, action);
  if (!last_.ok()) error_ = 1;
  return last_;
}

int pvoSession::connectHttp(const char* host) {
  httpHost_ = host ? host : "";
  httpOpen_ = false;
  const net::Settings& s = net::settings();
  inet::Server sv;
  sv.host = httpHost_;
  sv.port = s.httpPort;
  sv.timeoutS = s.timeoutS;
  word_ = "QEL-HTTP";
  wait_.setHost(httpHost_);
  // An empty host gives -1 without an attempt, so last_ and error_ keep their earlier values.
  if (httpHost_.empty() || !run(kHttpConnect, [&] { return client_->httpConnect(sv); }).ok()) return -1;
  httpOpen_ = true;
  return 0;
}

int pvoSession::connectFtp(const char* host, const char* user, const char* pwd) {
  ftpHost_ = host ? host : "";
  ftpUser_ = user ? user : "";
  ftpPwd_ = pwd ? pwd : "";
  ftpDir_.clear();
  ftpOpen_ = false;
  word_ = "QEL-FTP";
  wait_.setHost(ftpHost_);
  inet::Server sv = ftpServer();
  if (ftpHost_.empty() || !run(kFtpConnect, [&] { return client_->ftpLogin(sv); }).ok()) return -1;
  ftpOpen_ = true;
  return 0;
}

bool pvoSession::FtpSetCurrentDirectory1(const char* dir) {
  if (!ftpOpen_) return false;
  std::string d = dir ? dir : "";
  inet::Server sv = ftpServer();
  if (!run(kFtpConnect, [&] { return client_->ftpCheckDir(sv, d); }).ok()) return false;
  // The folder is taken over only after the server accepted it; a failed change leaves the former
  // folder in use.
  ftpDir_ = d;
  return true;
}

int pvoSession::AnaStatus(long code) {
  if (code >= 200 && code <= 299) return 1;
  if (code >= 300 && code <= 399) return 3;
  if (code >= 400) {
    msg(0, ("QueryInfoStatusCode returned " + std::to_string(code) + " " + std::to_string(__LINE__)).c_str(),
        nullptr);
    return 2;
  }
  // Zero counts as no status and gives 3; what remains, such as 100 or a negative code, gives 2
  // without the box.
  return code == 0 ? 3 : 2;
}

const char* pvoSession::SendGetReq(const char* path, int maxLen) {
  if (!httpOpen_) {
    answer_ = "ERR00 pHttpConnect==NULL";
    return answer_.c_str();
  }
  const net::Settings& s = net::settings();
  inet::Server sv;
  sv.host = httpHost_;
  sv.port = s.httpPort;
  sv.timeoutS = s.timeoutS;
  std::string body;
  inet::Result r = run(kHttpSend, [&] { return client_->httpGet(sv, path ? path : "/", body, 4096); });
  // The particular failures are tested before the general !r.ok(), which would otherwise swallow
  // them.
  if (r.status == inet::Status::timedOut) answer_ = "ERR TIME OUT";
  else if (r.status == inet::Status::cancelled) answer_ = "ERR ABORT";
  else if (r.status == inet::Status::httpError) {
    AnaStatus(r.code);  // shows the refused status
    answer_ = "ERR AnaStatus fail!";
  }
  else if (!r.ok()) answer_ = "ERR CheckStatus fail!";
  else if (AnaStatus(r.code) != 1) answer_ = "ERR AnaStatus fail!";
  else answer_ = trimmed(body).substr(0, size_t(maxLen > 0 ? maxLen : 0));
  return answer_.c_str();
}

int pvoSession::transfer(bool upload, const char* local, const char* remote) {
  abort_ = false;  // each transfer starts uncancelled
  if (!ftpOpen_ || !local || !remote) {
    error_ = 1;
    return -1;
  }
  inet::Server sv = ftpServer();
  long long size = 0;
  if (upload) {
    struct stat st;
    if (stat(local, &st) != 0) {
      error_ = 1;
      return -1;
    }
    // An upload takes its size from the local file, a download asks the server. If either fails,
    // the transfer ends before a progress box appears.
    size = st.st_size;
  } else if (!run(kFtpFind, [&] { return client_->ftpSize(sv, ftpDir_, remote, size); }).ok()) {
    abort_ = wait_.cancelled;
    return -1;
  }
  CProgressDlg dlg(326);
  // Rounds up to whole blocks: 51201 bytes give (51201 + 51199) / 51200 = 2. An empty file gives
  // 0, which the range below raises to 1.
  int blocks = int((size + kBlock - 1) / kBlock);
  dlg.Create(owner_);
  dlg.SetRange32(1, blocks > 1 ? blocks : 1);
  dlg.SetStep(1);
  dlg.SetPos(1);
  std::string status = thousands(size) + " Bytes ==> " + remote;
  dlg.SetStatus(status.c_str());
  // This tick refers to the local dlg, so it must not be used after this method; each later
  // operation sets its own before it calls the client.
  client_->setTick(wait_.tick(kFtpFile, &dlg, [&dlg](const inet::Progress& p) {
    dlg.SetPos(1 + int(p.done / kBlock));
  }));
  last_ = upload ? client_->ftpPut(sv, ftpDir_, local, remote) : client_->ftpGet(sv, ftpDir_, remote, local, size);
  abort_ = wait_.cancelled || last_.status == inet::Status::cancelled;
  // A time-out text lingers here while the progress box is still up.
  wait_.finish(last_, kFtpFile);
  dlg.DestroyWindow();
  if (!last_.ok()) {
    error_ = 1;
    return -1;
  }
  return 0;
}

int pvoSession::SendFil(const char* local, const char* remote) { return transfer(true, local, remote); }

int pvoSession::TraBakFil(const char* remote, const char* local) { return transfer(false, local, remote); }

int pvoSession::FindFile(const char* name) {
  if (!ftpOpen_ || !name) return -1;
  inet::Server sv = ftpServer();
  long long size = 0;
  // The size query serves as the test for existence; the size itself is dropped.
  return run(kFtpFind, [&] { return client_->ftpSize(sv, ftpDir_, name, size); }).ok() ? 0 : -1;
}

int pvoSession::delRomFil(const char* name) {
  if (!ftpOpen_ || !name) return -1;
  inet::Server sv = ftpServer();
  return run(kFtpFile, [&] { return client_->ftpCommands(sv, ftpDir_, {std::string("DELE ") + name}); }).ok() ? 0 : -1;
}

int pvoSession::delRomFil1(const char* name) { return delRomFil(name); }

int pvoSession::ReName(const char* from, const char* to) {
  if (!ftpOpen_ || !from || !to) return -1;
  inet::Server sv = ftpServer();
  return run(kFtpFile, [&] {
           // Both commands go in one call because FTP requires RNTO to follow RNFR directly.
           return client_->ftpCommands(sv, ftpDir_, {std::string("RNFR ") + from, std::string("RNTO ") + to});
         }).ok()
             ? 0
             : -1;
}
