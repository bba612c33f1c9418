// CFTPclient: the FTP client of the online services that fetch the site note, send the
// workstation's address and fetch the version file. One log-on, commands with their reply, one
// binary transfer at a time, each shown with a progress box; the last reply line of the server
// or the text of the last error stays in lastText for the caller to show.
//
// It works through platform/inet (libcurl), so a transfer goes over explicit TLS unless the
// installation settings say the server cannot speak it; passive transfers always. Of the log-on
// kinds only 0 (straight to the server) is built: the system logs on no other way.
#pragma once

#include <memory>
#include <string>

#include "net_wait.h"
#include "platform/inet/transfer.h"
#include "platform/term/window.h"

class CFTPclient {
 public:
  explicit CFTPclient(term::Window* owner);
  ~CFTPclient();

  void setAllSize(unsigned long size) { allSize_ = size; }
  bool LogOnToServer(std::string host, int port, std::string user, std::string pass, std::string acct,
                     std::string fwHost, std::string fwUser, std::string fwPass, int fwPort, int logonType);
  // Sends the command and reads its reply: true when the reply is of class 2. "CWD <folder>"
  // (a leading "./" dropped) changes the folder of the next transfers.
  bool FTPcommand(std::string command);
  bool MoveFileA(std::string remote, std::string local, bool passive, bool get);
  void LogOffServer();

  std::string lastText;
  int status = 0;      // 0; -1 log-on failed, -2 no connection, -4 local file, -6 network error
  int replyClass = 0;  // first digit of the last reply

  const std::string& lastStatus() const { return wait_.lastStatus; }

 private:
  void take(const inet::Result& r);
  inet::Server server_;
  std::string dir_;
  bool loggedOn_ = false;
  unsigned long allSize_ = 0;
  term::Window* owner_;
  std::unique_ptr<inet::Client> client_;
  net::Waiter wait_;
};
