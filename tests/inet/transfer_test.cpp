// HTTP and FTP transfers against the stand-ins: the exchanges, and how each failure ends.
#include <gtest/gtest.h>

#include "platform/inet/socket.h"
#include "platform/inet/transfer.h"
#include "standins.h"

namespace {

using inet::Status;

// An FTP server on a folder of its own, plain or over TLS, with the one user that login() names.
// Members are destroyed in reverse order, so the server process is stopped before its folder is
// removed.
struct FtpServer {
  TempDir root;
  StandIn server;
  bool tls;
  std::string cert;
  explicit FtpServer(bool tlsOn = false) : tls(tlsOn) {
    std::filesystem::create_directory(root / "KVD");
    std::vector<std::string> args = {"ftp", root.path, "SOF_UPDATE1", "secret"};
    if (tls) {
      // The certificate lies beside root, not inside it, so removing the folder does not take it
      // away; the destructor deletes it.
      cert = root.path + ".pem";
      StandIn maker;
      maker.start({"cert", cert});
      // The server is given this file at its start, so wait until it exists, at most 200 rounds of
      // 50 ms (10 seconds). The end of this block stops maker.
      for (int i = 0; i < 200 && !fileExists(cert); ++i) usleep(50000);
      args.push_back(cert);
    }
    server.start(args);
  }
  ~FtpServer() { std::remove(cert.c_str()); }
  // Builds a new Server on each call, so a test can spoil one field without touching the next
  // log-on.
  inet::Server login(const std::string& password = "secret") const {
    inet::Server s;
    s.host = "127.0.0.1";
    s.port = server.port;
    s.user = "SOF_UPDATE1";
    s.password = password;
    s.tls = tls;
    s.caFile = cert;
    s.timeoutS = 5;
    return s;
  }
};

TEST(Transfer, FtpDownloadUploadAndCommands) {
  FtpServer ftp;
  ASSERT_GT(ftp.server.port, 0);
  writeFile(ftp.root / "KVD/ftpsite.txt", "ftp.example.test\r\n");
  TempDir local;
  inet::Client c;
  inet::Server s = ftp.login();
  ASSERT_TRUE(c.ftpLogin(s).ok());
  EXPECT_TRUE(c.ftpCheckDir(s, "KVD").ok());
  EXPECT_EQ(c.ftpCheckDir(s, "NOPE").status, Status::notFound);
  long long size = 0;
  ASSERT_TRUE(c.ftpSize(s, "KVD", "ftpsite.txt", size).ok());
  // 16 characters plus CR and LF: the size counts the line end too.
  EXPECT_EQ(size, 18);
  EXPECT_EQ(c.ftpSize(s, "KVD", "missing.txt", size).status, Status::notFound);
  inet::Result r = c.ftpGet(s, "KVD", "ftpsite.txt", local / "ftpsite.txt");
  ASSERT_TRUE(r.ok()) << r.detail;
  EXPECT_EQ(r.code, 226);
  EXPECT_EQ(readFile(local / "ftpsite.txt"), "ftp.example.test\r\n");
  // a missing remote file leaves the local one as it was
  EXPECT_EQ(c.ftpGet(s, "KVD", "missing.txt", local / "ftpsite.txt").status, Status::notFound);
  EXPECT_EQ(readFile(local / "ftpsite.txt"), "ftp.example.test\r\n");
  writeFile(local / "up.bin", std::string(200000, 'x'));
  ASSERT_TRUE(c.ftpPut(s, "KVD", local / "up.bin", "TST.ip").ok());
  EXPECT_EQ(readFile(ftp.root / "KVD/TST.ip").size(), 200000u);
  // RNFR only names the file and RNTO completes the rename, so both go in one call and in this
  // order.
  ASSERT_TRUE(c.ftpCommands(s, "KVD", {"RNFR TST.ip", "RNTO TST.old"}).ok());
  EXPECT_TRUE(fileExists(ftp.root / "KVD/TST.old"));
  ASSERT_TRUE(c.ftpCommands(s, "KVD", {"DELE TST.old"}).ok());
  EXPECT_FALSE(fileExists(ftp.root / "KVD/TST.old"));
}

TEST(Transfer, FtpFailures) {
  FtpServer ftp;
  inet::Client c;
  EXPECT_EQ(c.ftpLogin(ftp.login("wrong")).status, Status::loginRefused);
  // TLS is required unless the server is said to be plain
  inet::Server s = ftp.login();
  s.tls = true;
  EXPECT_EQ(c.ftpLogin(s).status, Status::tlsFailed);
  // nobody listens
  s = ftp.login();
  s.port = 1;
  EXPECT_EQ(c.ftpLogin(s).status, Status::cannotConnect);
  // a server that never answers
  StandIn silent;
  ASSERT_TRUE(silent.start({"silent"}));
  // This server takes the connection and then says nothing, so the outcome is timedOut and not
  // cannotConnect.
  s.port = silent.port;
  s.timeoutS = 1;
  EXPECT_EQ(c.ftpLogin(s).status, Status::timedOut);
}

// The control connection over TLS: log-on, folder and size. (The stand-in's TLS data
// connections do not work with this libcurl, so the transfers themselves are tested plain.)
TEST(Transfer, FtpOverTls) {
  FtpServer ftp(true);
  ASSERT_GT(ftp.server.port, 0);
  writeFile(ftp.root / "KVD/new.ver", "2.01\r\n");
  inet::Client c;
  inet::Result r = c.ftpLogin(ftp.login());
  ASSERT_TRUE(r.ok()) << r.detail;
  EXPECT_TRUE(c.ftpCheckDir(ftp.login(), "KVD").ok());
  long long size = 0;
  EXPECT_TRUE(c.ftpSize(ftp.login(), "KVD", "new.ver", size).ok());
  EXPECT_EQ(size, 6);
  // a certificate nobody vouches for is refused
  inet::Server s = ftp.login();
  s.caFile.clear();
  // A new client has no connection left from the log-ons above, so it has to make the handshake
  // itself.
  inet::Client other;
  EXPECT_EQ(other.ftpLogin(s).status, Status::tlsFailed);
}

// The tick sees each round; answering false cancels, and the next operation starts uncancelled.
TEST(Transfer, CancelFromTheTick) {
  StandIn silent;
  ASSERT_TRUE(silent.start({"silent"}));
  inet::Client c;
  int ticks = 0;
  // Answers true, true, false: the third call cancels, and a count of exactly 3 shows that no tick
  // follows the refusal.
  c.setTick([&](const inet::Progress&) { return ++ticks < 3; });
  inet::Server s;
  s.host = "127.0.0.1";
  s.port = silent.port;
  s.tls = false;
  // Far longer than three ticks should take, so the cancel ends the log-on and not the time limit.
  s.timeoutS = 30;
  EXPECT_EQ(c.ftpLogin(s).status, Status::cancelled);
  EXPECT_EQ(ticks, 3);
  // A cancel with nothing running must not reach the next operation. The tick is taken off as
  // well, since with ticks already at 3 it would answer false at once.
  c.cancel();
  c.setTick({});
  StandIn http;
  ASSERT_TRUE(http.start({"http"}));
  s.port = http.port;
  std::string body;
  EXPECT_TRUE(c.httpGet(s, "/long", body, 100).ok());
}

TEST(Transfer, HttpGet) {
  StandIn http;
  ASSERT_TRUE(http.start({"http"}));
  inet::Client c;
  inet::Server s;
  s.host = "127.0.0.1";
  s.port = http.port;
  std::string body;
  ASSERT_TRUE(c.httpGet(s, "/qeldll/qelapi.dll?getIP", body, 100).ok());
  // The body arrives as sent, with its leading blanks and line end; trimming is left to the
  // caller.
  EXPECT_EQ(body, "  127.0.0.1\r\n");
  ASSERT_TRUE(c.httpGet(s, "/long", body, 5).ok());
  // The last argument limits the body: a longer answer is cut to 5 characters and still counts as
  // a success.
  EXPECT_EQ(body, "01234");
  inet::Result r = c.httpGet(s, "/nothing", body, 100);
  EXPECT_EQ(r.status, Status::httpError);
  EXPECT_EQ(r.code, 404);
  EXPECT_TRUE(c.httpConnect(s).ok());
  StandIn silent;
  ASSERT_TRUE(silent.start({"silent"}));
  s.port = silent.port;
  s.timeoutS = 1;
  EXPECT_EQ(c.httpGet(s, "/", body, 100).status, Status::timedOut);
}

TEST(Transfer, SocketConnect) {
  StandIn silent;
  ASSERT_TRUE(silent.start({"silent"}));
  inet::Socket s;
  EXPECT_TRUE(s.connect("127.0.0.1", silent.port, 2000));
  inet::Socket none;
  EXPECT_FALSE(none.connect("127.0.0.1", 1, 2000));
  // A failed connect leaves its reason in error().
  EXPECT_FALSE(none.error().empty());
}

}  // namespace
