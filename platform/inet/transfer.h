// HTTP and FTP transfers over libcurl.
//
// A Client holds one libcurl handle for a run of operations, so the FTP control connection and
// its log-on are kept from one operation to the next. Each operation runs on the calling thread
// in rounds of at most 50 ms; after every round the Tick (when set) sees the elapsed time and
// the bytes moved and may cancel by answering false. Nothing runs on other threads, so the
// client's state needs no locks; the cancel flag is an atomic that each operation clears when
// it starts.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace inet {

enum class Status {
  ok,
  timedOut,       // no connection, no reply or no data within the time-out
  cancelled,      // the Tick answered false (or cancel() was called)
  cannotConnect,  // the host is unknown or refused the connection
  loginRefused,   // the FTP server refused the user or password
  notFound,       // the remote file or folder is not there, or may not be used
  httpError,      // an HTTP status of 400 or above (code holds it)
  tlsFailed,      // the server cannot speak TLS or its certificate was not accepted
  localFile,      // the local file could not be read or written
  failed,         // anything else
};

struct Result {
  Status status = Status::ok;
  long code = 0;       // the HTTP status, or the last FTP reply code
  std::string reply;   // the last FTP reply line (without the line end), "" for HTTP
  std::string detail;  // what went wrong, for the log and the tests
  bool ok() const { return status == Status::ok; }
};

struct Server {
  std::string host;
  int port = 0;  // 0: the protocol's default
  std::string user, password;
  bool tls = true;     // FTP: explicit TLS (AUTH TLS) required; false only for a plain server
  std::string caFile;  // a certificate file to trust besides the system's ("" none)
  int timeoutS = 10;   // connect, reply and stall time-out
};

struct Progress {
  long elapsedMs = 0;
  long long done = 0;   // bytes moved
  long long total = 0;  // bytes expected, 0 when not known
};
// Called after every round of at most 50 ms; false cancels the operation.
using Tick = std::function<bool(const Progress&)>;

class Client {
 public:
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void setTick(Tick t) { tick_ = std::move(t); }
  void cancel() { cancel_ = true; }

  // GET of path ("/a?b") on the server; body gets at most maxLen bytes of the answer.
  Result httpGet(const Server& s, const std::string& path, std::string& body, size_t maxLen);
  // Opens a TCP connection to the HTTP port and keeps nothing (the host answers).
  Result httpConnect(const Server& s);
  // Connects and logs on (the FTP session of the next operations).
  Result ftpLogin(const Server& s);
  // Whether the folder dir ("KVD"; "" the log-on folder) can be entered.
  Result ftpCheckDir(const Server& s, const std::string& dir);
  // The size of dir/name; notFound when it is not there.
  Result ftpSize(const Server& s, const std::string& dir, const std::string& name, long long& size);
  // dir/name into localPath (written beside it, renamed over it when complete).
  Result ftpGet(const Server& s, const std::string& dir, const std::string& name, const std::string& localPath,
                long long expected = 0);
  // localPath as dir/name.
  Result ftpPut(const Server& s, const std::string& dir, const std::string& localPath, const std::string& name);
  // Plain commands in dir, one after the other ("DELE x", "RNFR a", "RNTO b").
  Result ftpCommands(const Server& s, const std::string& dir, const std::vector<std::string>& commands);

 private:
  struct Run;
  void prepare(const Server& s, const std::string& url, Run& run);
  Result perform(Run& run);
  std::string ftpUrl(const Server& s, const std::string& dir, const std::string& name) const;

  void* curl_ = nullptr;
  void* multi_ = nullptr;
  Tick tick_;
  std::atomic<bool> cancel_{false};
};

// "%xx" escapes of every byte but letters, digits and "-._~" (a path segment of a URL).
std::string escapeSegment(const std::string& text);

}  // namespace inet
