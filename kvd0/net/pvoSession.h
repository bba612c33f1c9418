// pvoSession: the internet session of the online services — an HTTP GET to the vendor server's
// API, and an FTP connection with folder change, upload, download, find, rename and delete.
//
// Each object has its own connection (platform/inet's Client) and its own state; the work runs
// on the calling thread in rounds of 50 ms with the wait of net_wait.h (status after 2 seconds,
// Cancel, time-out text). The abort flag tells whether the user cancelled the last transfer: it
// is cleared when a transfer starts. Operations answer -1 (or a text beginning with "ERR") and
// show nothing of their own but the wait's texts and the box of a refused HTTP status; the
// callers show the messages of the service.
//
// Hosts are the installation's (net::settings()): the HTTP port and the FTP port, the account,
// and whether the FTP server speaks TLS (it must, unless the settings say it cannot).
#pragma once

#include <memory>
#include <string>

#include "net_wait.h"
#include "platform/inet/transfer.h"
#include "platform/term/window.h"

class pvoSession {
 public:
  explicit pvoSession(term::Window* owner);
  ~pvoSession();
  pvoSession(const pvoSession&) = delete;
  pvoSession& operator=(const pvoSession&) = delete;

  void free();  // closes the connections
  int connectHttp(const char* host);                                    // 0 or -1
  int connectFtp(const char* host, const char* user, const char* pwd);  // 0 or -1
  bool FtpSetCurrentDirectory1(const char* dir);
  // The answer text (trimmed, at most maxLen characters) or an error text beginning with "ERR".
  const char* SendGetReq(const char* path, int maxLen);
  int SendFil(const char* local, const char* remote);   // upload; 0 or -1
  int TraBakFil(const char* remote, const char* local);  // download; 0 or -1
  int FindFile(const char* name);                        // 0 when it is in the FTP folder
  int delRomFil(const char* name);
  int delRomFil1(const char* name);
  int ReName(const char* from, const char* to);

  int CheckAbort() const { return abort_ ? 1 : 0; }
  int CheckError() { int e = error_; error_ = 0; return e; }
  void setSilence(int on) { wait_.silent = on != 0; }
  void hideStat(int) { wait_.end(); }
  void showStat(int kind, const char* text);
  void waitSecond(int n) { net::waitSeconds(n); }

  // Rating of an HTTP status: 1 success, 2 refused (after the box
  // "QueryInfoStatusCode returned <code>"), 3 a redirection or none.
  static int AnaStatus(long code);

  // The last operation's outcome and the last status text shown (for the log and the tests).
  const inet::Result& lastResult() const { return last_; }
  const std::string& lastStatus() const { return wait_.lastStatus; }
  const char* statusWord() const { return word_; }

 private:
  inet::Result run(int action, const std::function<inet::Result()>& op);
  int transfer(bool upload, const char* local, const char* remote);
  inet::Server ftpServer() const;

  term::Window* owner_;
  std::unique_ptr<inet::Client> client_;
  net::Waiter wait_;
  std::string httpHost_, ftpHost_, ftpUser_, ftpPwd_, ftpDir_;
  bool httpOpen_ = false, ftpOpen_ = false;
  std::string answer_;
  inet::Result last_;
  const char* word_ = "QEL-WAIT";
  bool abort_ = false;
  int error_ = 0;
};
