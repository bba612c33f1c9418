// A private CUPS server for tests: cupsd in the foreground on a local socket of a fresh temporary
// folder, with its own configuration, spool and logs, and queues whose device is a file there.
//
//   CupsServer cups;
//   if (!cups.installed()) GTEST_SKIP() << "cupsd is not installed";
//   cups.addQueue("slip", "EPSON LQ-690");      // before start; output in cups.output("slip")
//   cups.addQueue("held", "NEC P2", true);      // stopped: its jobs wait (for cancelling)
//   ASSERT_TRUE(cups.start()) << cups.log();   // also points libcups (prt::setServer) at it
//   ... print ...
//   ASSERT_TRUE(cups.waitFor([&] { return prt::jobDone(prt::jobState("slip", id)); }));
//
// Each queue passes every document on unchanged (a pass-through filter of its own driver file:
// a queue without one would never write a file device), so the output file holds exactly the
// bytes the program sent, copies repeated. The server stops when the object goes.
#pragma once

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/print/queues.h"
#include "tests/print/print_util.h"

extern char** environ;

namespace print_test {

class CupsServer {
 public:
  static constexpr const char* kCupsd = "/usr/sbin/cupsd";

  CupsServer() = default;
  ~CupsServer() { stop(); }
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  static bool installed() { return ::access(kCupsd, X_OK) == 0; }

  // A queue named name whose driver reports makeModel; stopped: jobs stay pending.
  void addQueue(const std::string& name, const std::string& makeModel, bool stopped = false) {
    queues_.push_back({name, makeModel, stopped});
  }

  const std::string& socket() const { return socket_; }
  std::string output(const std::string& queue) const { return dir_.file("out/" + queue + ".prn"); }
  std::string log() const { return readFile(dir_.file("log/error_log")); }
  const TempDir& dir() const { return dir_; }

  // Writes the configuration, starts cupsd and waits (at most 20 s) until it answers.
  bool start() {
    if (dir_.path().empty() || !installed()) return false;
    const std::string d = dir_.path();
    // cupsd started by root runs its filters as another user: they must reach the spool, and
    // the file device writes into out/.
    ::chmod(d.c_str(), 0755);
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", "ppd", "out"})
      std::filesystem::create_directories(d + "/" + sub);
    ::chmod((d + "/out").c_str(), 0777);
    socket_ = d + "/cups.sock";
    write("cupsd.conf",
          "Listen " + socket_ + "\n"
          "LogLevel info\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
          "MaxJobs 0\nPreserveJobHistory Yes\n"
          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
          "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n"
          "</Policy>\n");
    write("cups-files.conf",
          "ServerRoot " + d + "\nRequestRoot " + d + "/spool\nTempDir " + d + "/tmp\n"
          "CacheDir " + d + "/cache\nStateDir " + d + "/state\n"
          "ErrorLog " + d + "/log/error_log\nAccessLog " + d + "/log/access_log\n"
          "PageLog " + d + "/log/page_log\nFileDevice Yes\n"
          "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n");
    std::string printers;
    for (const Queue& q : queues_) {
      printers += "<Printer " + q.name + ">\nInfo " + q.name + "\nMakeModel " + q.makeModel +
                  "\nState " + (q.stopped ? "Stopped" : "Idle") +
                  "\nAccepting Yes\nDeviceURI file://" + output(q.name) + "\n</Printer>\n";
      write("ppd/" + q.name + ".ppd",
            "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
            "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
            "*PCFileName: \"TBTEST.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n"
            "*ModelName: \"" + q.makeModel + "\"\n*ShortNickName: \"" + q.makeModel + "\"\n"
            "*NickName: \"" + q.makeModel + "\"\n*PSVersion: \"(3010.000) 0\"\n"
            "*cupsFilter: \"application/pdf 0 gziptoany\"\n"
            "*cupsFilter: \"application/octet-stream 0 gziptoany\"\n"
            "*cupsFilter: \"application/vnd.cups-raw 0 gziptoany\"\n");
    }
    write("printers.conf", printers);
    std::string conf = d + "/cupsd.conf", files = d + "/cups-files.conf";
    const char* argv[] = {kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string out = d + "/log/stdout";
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    int rc = posix_spawn(&pid_, kCupsd, &fa, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      pid_ = -1;
      return false;
    }
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    prt::setServer(socket_);
    // Up when it answers; a server that exits (a configuration it refuses) ends the wait.
    bool exited = false;
    bool up = waitFor([&] {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) exited = true;
      return exited || answers();
    }) && !exited;
    if (exited) pid_ = -1;
    if (up) {
      // Stopped queues are loaded stopped; wait until every queue is listed.
      up = waitFor([&] {
        std::vector<prt::QueueInfo> qs;
        std::string err;
        return prt::listQueues(qs, err) && qs.size() == queues_.size();
      });
    }
    return up;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
      gone = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!gone) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    prt::setServer("");
    ::unsetenv("CUPS_SERVER");
  }

  // Polls cond every 25 ms until it holds; false when it still does not after timeoutMs.
  static bool waitFor(const std::function<bool()>& cond, int timeoutMs = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
  }

 private:
  struct Queue {
    std::string name, makeModel;
    bool stopped;
  };

  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_.file(name), std::ios::binary) << text;
  }

  bool answers() const {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    socket_.copy(a.sun_path, sizeof a.sun_path - 1);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }

  TempDir dir_;
  std::vector<Queue> queues_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace print_test
