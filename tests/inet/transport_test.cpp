// The system's transport (kvd0/net) against the stand-ins: the session's HTTP request and FTP
// transfers, the FTP client's replies, the server of an installation code, the connection test.
#include <gtest/gtest.h>

#include "P0msg.h"
#include "net/CFTPclient.h"
#include "net/InterSta.h"
#include "net/net.h"
#include "net/net_settings.h"
#include "net/pvoSession.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"
#include "standins.h"

namespace {

// The boxes shown, answered OK.
struct Boxes {
  // Texts in the order shown, so a test can check both how many boxes came up and what each said.
  std::vector<std::string> texts;
  Boxes() {
    qmt::Ui ui;
    ui.box = [this](const qmt::Box& b) {
      texts.push_back(b.text);
      return qmt::IDOK;
    };
    // The handler holds a pointer to this object, so the destructor has to take it out again.
    qmt::setUi(ui);
  }
  ~Boxes() { qmt::setUi({}); }
};

struct Servers {
  TempDir root;
  StandIn ftp, http, silent;
  Servers() {
    std::filesystem::create_directory(root / "KVD");
    ftp.start({"ftp", root.path, "SOF_UPDATE1", "secret"});
    http.start({"http"});
    silent.start({"silent"});
    net::Settings s;
    s.serverHost = "127.0.0.1";
    s.httpPort = http.port;
    s.ftpPort = ftp.port;
    s.ftpTls = false;
    s.timeoutS = 2;
    // Well below the time limit of 2 seconds, so a silent server brings up the waiting status
    // before the wait ends.
    s.statusAfterMs = 100;
    s.lingerS = 0;
    net::setSettings(s);
  }
  // Changes the two ports and keeps the other settings; a test passes the current port for the
  // side it wants left alone.
  void usePorts(int httpPort, int ftpPort) {
    net::Settings s = net::settings();
    s.httpPort = httpPort;
    s.ftpPort = ftpPort;
    net::setSettings(s);
  }
};

TEST(Session, HttpRequest) {
  Servers sv;
  Boxes boxes;
  pvoSession s(nullptr);
  EXPECT_STREQ(s.SendGetReq("/qeldll/qelapi.dll?getIP", 15), "ERR00 pHttpConnect==NULL");
  ASSERT_EQ(s.connectHttp("127.0.0.1"), 0);
  EXPECT_STREQ(s.SendGetReq("/qeldll/qelapi.dll?getIP", 15), "127.0.0.1");
  // The second argument caps the answer: 15 characters of a longer text.
  EXPECT_STREQ(s.SendGetReq("/long", 15), "0123456789ABCDE");
  EXPECT_STREQ(s.SendGetReq("/nothing", 15), "ERR AnaStatus fail!");
  // One box for the 404 and none for the request made before connecting, which only returned its
  // error text.
  ASSERT_EQ(boxes.texts.size(), 1u);
  // rfind with position 0 tests for a prefix, so the rest of the message may vary.
  EXPECT_EQ(boxes.texts[0].rfind("QueryInfoStatusCode returned 404 ", 0), 0u) << boxes.texts[0];
  // a server that never answers
  sv.usePorts(sv.silent.port, sv.ftp.port);
  // The session was connected before the ports changed, yet it now meets the silent server: the
  // port is taken from the settings at the request, not kept from connectHttp.
  EXPECT_STREQ(s.SendGetReq("/qeldll/qelapi.dll?getIP", 15), "ERR TIME OUT");
  EXPECT_EQ(s.lastStatus(), cp::tr("回應逾時﹐作業中止.....3"));
}

TEST(Session, FtpConnectFailures) {
  Servers sv;
  pvoSession s(nullptr);
  EXPECT_EQ(s.connectFtp("127.0.0.1", "SOF_UPDATE1", "wrong"), -1);
  EXPECT_EQ(s.lastResult().status, inet::Status::loginRefused);
  // CheckError clears the error as it reports it, so a second call gives 0.
  EXPECT_EQ(s.CheckError(), 1);
  EXPECT_EQ(s.CheckError(), 0);
  sv.usePorts(sv.http.port, sv.silent.port);
  EXPECT_EQ(s.connectFtp("127.0.0.1", "SOF_UPDATE1", "secret"), -1);
  EXPECT_EQ(s.lastResult().status, inet::Status::timedOut);
  EXPECT_EQ(s.lastStatus(), cp::tr("回應逾時﹐作業中止.....2"));
}

TEST(Session, FtpTransfers) {
  Servers sv;
  net::Settings quick = net::settings();
  // With the 100 ms of Servers a slow moment could put up a status and spoil the check for an
  // empty lastStatus() at the end.
  quick.statusAfterMs = 2000;  // as installed: a server that answers at once shows no status
  net::setSettings(quick);
  TempDir local;
  writeFile(sv.root / "KVD/kvd_upd.exe", "updater");
  pvoSession s(nullptr);
  ASSERT_EQ(s.connectFtp("127.0.0.1", "SOF_UPDATE1", "secret"), 0);
  EXPECT_FALSE(s.FtpSetCurrentDirectory1("NOPE"));
  ASSERT_TRUE(s.FtpSetCurrentDirectory1("KVD"));
  EXPECT_EQ(s.FindFile("kvd_upd.exe"), 0);
  EXPECT_EQ(s.FindFile("missing"), -1);
  // Remote name first, local path second; SendFil below takes them the other way round.
  ASSERT_EQ(s.TraBakFil("kvd_upd.exe", (local / "kvd_upd.exe").c_str()), 0);
  EXPECT_EQ(readFile(local / "kvd_upd.exe"), "updater");
  EXPECT_EQ(s.TraBakFil("missing.zip", (local / "missing.zip").c_str()), -1);
  // A failed download must not leave an empty file behind.
  EXPECT_FALSE(fileExists(local / "missing.zip"));
  writeFile(local / "P.ZIP", std::string(120000, 'z'));
  ASSERT_EQ(s.SendFil((local / "P.ZIP").c_str(), "P.ZIP"), 0);
  EXPECT_EQ(readFile(sv.root / "KVD/P.ZIP").size(), 120000u);
  // Remote names are relative to the folder set above, so these files lie in KVD.
  ASSERT_EQ(s.ReName("P.ZIP", "Q.ZIP"), 0);
  ASSERT_EQ(s.delRomFil("Q.ZIP"), 0);
  EXPECT_FALSE(fileExists(sv.root / "KVD/Q.ZIP"));
  EXPECT_EQ(s.CheckAbort(), 0);
  EXPECT_EQ(s.lastStatus(), "");
}

// The status box shows its texts; Esc pressed twice before one look counts once.
TEST(Session, StatusBox) {
  term::Headless t(80, 24);
  term::App app(t);
  CInterSta box(326);
  ASSERT_TRUE(box.Create(nullptr));
  box.SetHTTP_ADDR("127.0.0.1");
  box.SetStatus(cp::tr("等待主機回應中....2").c_str());
  t.push(term::key(term::KeyCode::Esc));
  t.push(term::key(term::KeyCode::Esc));
  // The first look takes both waiting keys and clears the request, so the second look finds
  // nothing.
  EXPECT_EQ(box.CheckCancelButton(), 1);
  EXPECT_EQ(box.CheckCancelButton(), 0);
  std::string screen = t.screen().text();
  // The screen text is UTF-8 and is compared with plain literals, while SetStatus was given its
  // text through cp::tr.
  EXPECT_NE(screen.find("等待主機回應中....2"), std::string::npos) << screen;
  EXPECT_NE(screen.find("127.0.0.1"), std::string::npos);
  EXPECT_NE(screen.find("取消"), std::string::npos);
  box.DestroyWindow();
  EXPECT_FALSE(box.exists());
}

// Esc in the progress box cancels the upload; the next transfer starts uncancelled.
TEST(Session, CancelDuringUpload) {
  Servers sv;
  TempDir local;
  // 64 MiB, so that the upload is still running when the progress box looks at the keys.
  writeFile(local / "big.zip", std::string(64 << 20, 'b'));
  writeFile(local / "small.zip", "s");
  term::Headless t(80, 24);
  term::App app(t);
  pvoSession s(nullptr);
  ASSERT_EQ(s.connectFtp("127.0.0.1", "SOF_UPDATE1", "secret"), 0);
  ASSERT_TRUE(s.FtpSetCurrentDirectory1("KVD"));
  // Pushed after the connect and the folder change, so that the key waits for the upload and
  // cannot cancel those steps.
  t.push(term::key(term::KeyCode::Esc));
  EXPECT_EQ(s.SendFil((local / "big.zip").c_str(), "big.zip"), -1);
  EXPECT_EQ(s.CheckAbort(), 1);
  EXPECT_EQ(s.SendFil((local / "small.zip").c_str(), "small.zip"), 0);
  EXPECT_EQ(s.CheckAbort(), 0);
  EXPECT_EQ(readFile(sv.root / "KVD/small.zip"), "s");
}

TEST(FtpClient, LogOnCommandsAndTransfers) {
  Servers sv;
  TempDir local;
  writeFile(sv.root / "KVD/ftpsite.txt", "ftp.example.test");
  CFTPclient bad(nullptr);
  EXPECT_FALSE(bad.LogOnToServer("127.0.0.1", sv.ftp.port, "SOF_UPDATE1", "wrong", "", "", "", "", 0, 0));
  EXPECT_EQ(bad.lastText, "Logon failed");
  EXPECT_EQ(bad.status, -1);
  // The password is right here; the last argument, 3 instead of the 0 used below, is what makes
  // the log-on fail.
  EXPECT_FALSE(bad.LogOnToServer("127.0.0.1", sv.ftp.port, "SOF_UPDATE1", "secret", "", "", "", "", 0, 3));
  CFTPclient ftp(nullptr);
  ASSERT_TRUE(ftp.LogOnToServer("127.0.0.1", sv.ftp.port, "SOF_UPDATE1", "secret", "", "", "", "", 0, 0));
  EXPECT_FALSE(ftp.FTPcommand("CWD ./NOPE"));
  // lastText holds the server's reply with its code in front: 550 for a refusal, 250 for a
  // completed command, 226 for a finished transfer.
  EXPECT_EQ(ftp.lastText.rfind("550", 0), 0u) << ftp.lastText;
  ASSERT_TRUE(ftp.FTPcommand("CWD ./KVD"));
  EXPECT_EQ(ftp.lastText.rfind("250", 0), 0u) << ftp.lastText;
  ftp.setAllSize(0);
  // The last argument gives the direction, true to download and false to upload; the remote name
  // comes first either way.
  ASSERT_TRUE(ftp.MoveFileA("ftpsite.txt", local / "ftpsite.txt", true, true));
  EXPECT_EQ(ftp.lastText.rfind("226", 0), 0u) << ftp.lastText;
  EXPECT_EQ(readFile(local / "ftpsite.txt"), "ftp.example.test");
  ASSERT_TRUE(ftp.MoveFileA("TST.ip", local / "ftpsite.txt", true, false));
  EXPECT_EQ(readFile(sv.root / "KVD/TST.ip"), "ftp.example.test");
  EXPECT_FALSE(ftp.MoveFileA("TST.ip", local / "none.txt", true, false));
  // The missing local file is reported in the client's own words, not as a server reply.
  EXPECT_EQ(ftp.lastText, "Unable to open file on local machine");
  ftp.LogOffServer();
  CFTPclient slow(nullptr);
  EXPECT_FALSE(slow.LogOnToServer("127.0.0.1", sv.silent.port, "SOF_UPDATE1", "secret", "", "", "", "", 0, 0));
  EXPECT_EQ(slow.lastText, cp::tr("回應逾時﹐作業中止.....2"));
}

TEST(NetPieces, ServerOfTheCodeAndConnectionTest) {
  Servers sv;
  std::string host;
  EXPECT_TRUE(GetHTTPADDR(host, "TST0000001"));
  EXPECT_EQ(host, "127.0.0.1");
  EXPECT_TRUE(GetHTTPADDR(host, "QEL0000001"));
  EXPECT_EQ(host, "127.0.0.1");  // the vendor's server host of the settings
  // On an unknown prefix host receives the error text, so a caller must check the result before
  // using host as an address.
  EXPECT_FALSE(GetHTTPADDR(host, "ABC0000001"));
  EXPECT_EQ(host, cp::tr("ERR 簡稱不符"));

  net::Settings s = net::settings();
  s.webHost.clear();
  net::setSettings(s);
  EXPECT_EQ(IsInternetConnected(), 1);  // nothing configured to test
  s.webHost = "127.0.0.1";
  s.webPort = sv.silent.port;
  net::setSettings(s);
  // The silent server accepts and never answers, yet this counts as connected: the test needs a
  // connection, not a reply.
  EXPECT_EQ(IsInternetConnected(), 1);
  s.webPort = 1;
  net::setSettings(s);
  EXPECT_EQ(IsInternetConnected(), 0);

  TempDir t;
  struct {
    const char* text;
    int len;
    // At most len characters, ending before a line end: the first 5 of "2.01\r\n" include the CR,
    // which is dropped, while "1234567890" is cut to "12345".
    const char* want;
  } cases[] = {{"2.01\r\n", 5, "2.01"}, {"2.00i other", 5, "2.00i"}, {"1234567890", 5, "12345"}, {"", 5, ""}};
  for (const auto& c : cases) {
    writeFile(t / "new.ver", c.text);
    std::string out;
    get_ver(out, (t / "new.ver").c_str(), c.len);
    EXPECT_EQ(out, c.want) << c.text;
  }
  std::string out;
  get_ver(out, (t / "none.ver").c_str(), 5);
  // A missing file gives len blanks, unlike an empty file, which gives an empty text. get_ip takes
  // no length and fills 30.
  EXPECT_EQ(out, "     ");
  get_ip(out, (t / "none.txt").c_str());
  EXPECT_EQ(out, std::string(30, ' '));
}

}  // namespace
