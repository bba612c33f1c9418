// The backup and the online services, each against the stand-ins, with the boxes answered by
// script and the password typed on the headless terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <zip.h>

#include <deque>
#include <map>

#include "CodGeni.h"
#include "P0glob.h"
#include "P0msg.h"
#include "dbase.h"
#include "net/net_settings.h"
#include "online.h"
#include "platform/archive/archive.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"
#include "platform/profile/sha256.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"
#include "tests/inet/standins.h"

namespace {

class Online : public ::testing::Test {
 protected:
  TempDir data, server;
  StandIn ftp, http;
  Code4 cb;
  std::vector<std::string> boxes;  // the texts shown, in order
  std::deque<int> answers;         // answers of the questions (default: Yes)
  std::filesystem::path old;

  void SetUp() override {
    old = std::filesystem::current_path();
    // The tables are opened by bare name, so the current directory decides which files are used.
    // TearDown goes back to the old one before the TempDir members are destroyed.
    std::filesystem::current_path(data.path);
    default_dir = tmpfile_dir = data.path;
    version_no = "1.00";
    // The installation code names this site's files on the server, such as TST0000001.ZIP and
    // TST0000001.ip.
    trace_str = "TST0000001";
    super_pass = prof::hashPassword("restore-pass-15");
    qmt::Ui ui;
    // A box with just an OK button takes nothing from answers; a question takes the front one, or
    // Yes when none is left. With answers holding one No, an OK box followed by two questions
    // gives OK, No, Yes.
    ui.box = [this](const qmt::Box& b) -> int {
      boxes.push_back(b.text);
      if (b.buttons == qmt::Buttons::ok) return qmt::IDOK;
      int a = answers.empty() ? qmt::IDYES : answers.front();
      if (!answers.empty()) answers.pop_front();
      return a;
    };
    ui.status = [](const std::string&) {};
    ui.key = [](int) { return -1; };
    qmt::setUi(ui);
    d0init(cb);
    CodGeni g;
    g.assignCb(&cb);
    // The check routine creates a table that does not exist yet, so the tests start with a full
    // set of empty tables.
    for (const DbaseEntry& e : dbase_tables) ASSERT_EQ(e.chk(0, &g), 0) << e.word;
    std::filesystem::create_directory(server / "KVD");
    ASSERT_TRUE(ftp.start({"ftp", server.path, "SOF_UPDATE1", "ftp-secret"}));
    ASSERT_TRUE(http.start({"http"}));
    net::Settings s;
    s.serverHost = s.restoreHost = "127.0.0.1";
    s.httpPort = http.port;
    s.ftpPort = ftp.port;
    s.ftpUser = "SOF_UPDATE1";
    s.ftpPassword = "ftp-secret";
    s.ftpTls = false;  // the stand-in speaks plain FTP here (TLS: tests/inet)
    s.timeoutS = 2;
    s.statusAfterMs = 100;
    s.lingerS = 0;
    net::setSettings(s);
  }
  void TearDown() override {
    code4close(&cb);
    code4initUndo(&cb);
    // The box handler captures this fixture, so it has to be dropped before the object goes.
    qmt::setUi({});
    std::filesystem::current_path(old);
  }

  // The SYS_MAST record "01" with these values.
  void sysRecord(const char* bakPath, const char* isRo) {
    Data4* d = d4open(&cb, "SYS_MAST");
    ASSERT_NE(d, nullptr);
    // CodeBase order: start the append, blank the record buffer, assign the fields, then write
    // with d4append. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(d4appendStart(d, 0), 0);
    d4blank(d);
    f4assign(d4field(d, "SEQ_NO"), "01");
    f4assign(d4field(d, "BAK_PATH"), bakPath);
    f4assign(d4field(d, "IS_RO"), isRo);
    ASSERT_EQ(d4append(d), 0);
    d4close(d);
  }
  void addCustomer(const char* no) {
    Data4* d = d4open(&cb, "CUS_MAST");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d4appendStart(d, 0), 0);
    d4blank(d);
    f4assign(d4field(d, "CUS_NO"), no);
    ASSERT_EQ(d4append(d), 0);
    d4close(d);
  }
  long customers() {
    Data4* d = d4open(&cb, "CUS_MAST");
    if (!d) return -1;
    // Counts the records physically in the file, deleted ones included; -1 means the table did not
    // open, which keeps that apart from an empty table.
    long n = d4recCount(d);
    d4close(d);
    return n;
  }
  bool shown(const char* utf8) const {
    // Boxes hold text in the program's code page, so the UTF-8 literal is converted first. A part
    // of a box's text is enough for a match.
    std::string want = cp::tr(utf8);
    for (const std::string& b : boxes)
      if (b.find(want) != std::string::npos) return true;
    return false;
  }
  std::string allBoxes() const {
    std::string all;
    for (const std::string& b : boxes) all += cp::toUtf8(b) + " | ";
    return all;
  }
  static std::vector<std::string> entries(const std::string& zip) {
    std::vector<arc::Entry> list;
    arc::list(zip, list);
    std::vector<std::string> names;
    for (const auto& e : list) names.push_back(e.name);
    return names;
  }
  // Built from dbase_tables, so a table added there is expected in the packages without a change
  // here. Index files are not part of the list.
  static std::vector<std::string> allTableFiles() {
    std::vector<std::string> names;
    for (const DbaseEntry& e : dbase_tables) names.push_back(std::string(e.def->name) + ".DBF");
    std::sort(names.begin(), names.end());
    return names;
  }
  // The files of the data folder with their contents.
  std::map<std::string, std::string> snapshot() const {
    // Looks at the top level alone; a folder is entered under a fixed mark, so a leftover work
    // folder still makes two snapshots differ.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(data.path))
      files[e.path().filename().string()] = e.is_regular_file() ? readFile(e.path().string()) : "<folder>";
    return files;
  }
  // Types the password on a headless terminal, then runs the service.
  void withPassword(const char* password, const std::function<void()>& service) {
    // The keys are queued before the service starts, because it reads them while it runs on this
    // same thread. The terminal and the App must outlive the call.
    term::Headless t(100, 30);
    term::App app(t);
    t.type(password);
    t.push(term::key(term::KeyCode::Enter));
    service();
  }
};

TEST_F(Online, BackupListsEveryTable) {
  TempDir bak;
  // The path already ends in a slash, and the box must show exactly one before DBF.ZIP.
  sysRecord((bak.path + "/").c_str(), " ");
  OnBackup(&cb, nullptr);
  ASSERT_GE(boxes.size(), 3u) << allBoxes();
  EXPECT_EQ(boxes[0], cp::tr("備份路徑為：") + bak.path + "/DBF.ZIP\n");
  EXPECT_TRUE(shown("作業完成!")) << allBoxes();
  // Compared without sorting, so the archive must also hold the tables in name order.
  EXPECT_EQ(entries(bak / "DBF.ZIP"), allTableFiles());
}

TEST_F(Online, BackupToTheHomeFolderAndItsFailure) {
  TempDir home;
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", home.path.c_str(), 1);
  OnBackup(&cb, nullptr);  // no record "01": BAK_PATH counts as blank
  // A literal count of the tables: it needs changing when dbase_tables gains or loses an entry.
  EXPECT_EQ(entries(home / "DBF.ZIP").size(), 23u) << allBoxes();
  boxes.clear();
  setenv("HOME", (home.path + "/missing").c_str(), 1);
  OnBackup(&cb, nullptr);
  EXPECT_TRUE(shown("備份失敗,作業中止!")) << allBoxes();
  EXPECT_FALSE(shown("作業完成!"));
  // The checks above are EXPECTs, so a failing one still reaches this line and HOME is put back
  // for later tests.
  setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(Online, SiteNoteAndRefusedLogOn) {
  writeFile(server / "KVD/ftpsite.txt", "ftp.vendor.test\r\n");
  getFtpSite(&cb, nullptr);
  EXPECT_EQ(readFile(data / "ftpsite.txt"), "ftp.vendor.test\r\n");
  ASSERT_GE(boxes.size(), 2u);
  // rfind from position 0 tests for a prefix: 226 is the FTP reply that ends a successful
  // transfer.
  EXPECT_EQ(boxes[0].rfind("226", 0), 0u) << allBoxes();
  EXPECT_TRUE(shown("如為數據機撥接連線，請自行斷線。"));
  boxes.clear();
  net::Settings s = net::settings();
  s.ftpPassword = "wrong";
  net::setSettings(s);
  getFtpSite(&cb, nullptr);
  // A refused log-on ends the service after one box; the closing advice about the dial-up line
  // must not follow.
  ASSERT_EQ(boxes.size(), 1u) << allBoxes();
  EXPECT_EQ(boxes[0], "Logon failed\n");
}

TEST_F(Online, AddressIsSentAsTheCodesFile) {
  sndLocIp(&cb, nullptr);
  EXPECT_EQ(readFile(data / "ip.txt"), "127.0.0.1");
  EXPECT_EQ(readFile(server / "KVD/TST0000001.ip"), "127.0.0.1");
  EXPECT_TRUE(shown("127.0.0.1")) << allBoxes();
  boxes.clear();
  // A code of blanks counts as not set.
  trace_str = "  ";
  sndLocIp(&cb, nullptr);
  EXPECT_TRUE(shown("未設定安裝代號,作業中止!")) << allBoxes();
}

TEST_F(Online, VersionCheck) {
  struct {
    const char* server;
    const char* mine;
    const char* first;
    const char* second;
  } cases[] = {
      {"2.01\r\n", "2.00i", "有比目前更新版之程式軟體!", "原有版本:2.00i 新版本:2.01"},
      {"1.00\r\n", "1.00", "無比目前更新版之程式軟體!", "版本:1.00"},
  };
  // The line end in new.ver must not reach the box: "2.01\r\n" against 2.00i gives the "newer"
  // line, then a line with 2.00i and 2.01, each closed by one newline.
  for (const auto& c : cases) {
    boxes.clear();
    writeFile(server / "KVD/new.ver", c.server);
    version_no = c.mine;
    chkNewVer(&cb, nullptr);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], cp::tr(c.first) + "\n" + cp::tr(c.second) + "\n") << allBoxes();
  }
}

TEST_F(Online, UpdaterRunsOnlyWithItsChecksum) {
  // The updater is a script that writes this file, so the file's presence tells whether it ran.
  std::string marker = data / "started.txt";
  std::string updater = "#!/bin/sh\necho started > '" + marker + "'\n";
  writeFile(server / "KVD/kvd_upd.exe", updater);
  getNewVer(&cb, nullptr);
  EXPECT_TRUE(shown("新版本下載完成，ＯＫ!")) << allBoxes();
  ASSERT_EQ(readFile(data / "kvd_upd.exe"), updater);

  net::Settings s = net::settings();
  s.updaterSha256 = std::string(64, '0');
  net::setSettings(s);
  boxes.clear();
  EXPECT_EQ(runSetup(&cb, nullptr), 0);
  EXPECT_TRUE(shown("更新程式檢查碼不符,作業中止!")) << allBoxes();
  s.updaterSha256.clear();  // none configured: refused as well
  net::setSettings(s);
  EXPECT_EQ(runSetup(&cb, nullptr), 0);
  // The program would run as a process of its own; the pause gives a wrongly started one time to
  // write the marker before its absence is checked.
  usleep(200000);
  EXPECT_FALSE(fileExists(marker));

  auto digest = prof::sha256(updater);
  s.updaterSha256 = prof::toHex(digest.data(), digest.size());
  net::setSettings(s);
  ASSERT_EQ(runSetup(&cb, nullptr), 1);
  // runSetup returns without waiting for the updater, so poll up to 200 times 50 ms, 10 s. Waiting
  // for content rather than existence matters, as the shell creates the file before echo fills it.
  for (int i = 0; i < 200 && readFile(marker).empty(); ++i) usleep(50000);
  EXPECT_EQ(readFile(marker), "started\n");
}

TEST_F(Online, PackageIsSentWithEveryTable) {
  writeFile(data / "c4err.log", "engine error\n");
  sndData(&cb, nullptr);
  EXPECT_TRUE(shown("備份資料上傳完成，ＯＫ!")) << allBoxes();
  std::vector<std::string> want = allTableFiles();
  // The engine's log travels with the tables, under the name c4err1.log instead of c4err.log.
  want.push_back("c4err1.log");
  std::sort(want.begin(), want.end());
  std::vector<std::string> got = entries(server / "KVD/TST0000001.ZIP");
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
}

TEST_F(Online, ReadOnlyInstallationSendsNothing) {
  sysRecord(" ", "1");
  sndData(&cb, nullptr);
  EXPECT_TRUE(shown("唯讀系統不可進行本作業")) << allBoxes();
  EXPECT_FALSE(fileExists(server / "KVD/TST0000001.ZIP"));
}

TEST_F(Online, ServerThatDoesNotAnswer) {
  StandIn silent;
  ASSERT_TRUE(silent.start({"silent"}));
  net::Settings s = net::settings();
  s.ftpPort = silent.port;
  net::setSettings(s);
  // The same silent server is reported differently: sending a package says the connection could
  // not be opened, fetching the site note reports a timeout.
  sndData(&cb, nullptr);
  EXPECT_TRUE(shown("FTP 連線開啟失敗，作業中止!")) << allBoxes();
  boxes.clear();
  getFtpSite(&cb, nullptr);
  ASSERT_EQ(boxes.size(), 1u) << allBoxes();
  EXPECT_EQ(boxes[0], cp::tr("回應逾時﹐作業中止.....2") + "\n");
}

TEST_F(Online, RestoreLeavesTheDataFolderUsable) {
  addCustomer("C001");
  addCustomer("C002");
  std::vector<arc::Member> members;
  for (const std::string& n : allTableFiles()) members.push_back({n, data / n});
  ASSERT_TRUE(arc::write(server / "KVD/TST0000001.ZIP", members).ok);
  // the data folder loses its customers (and their index) meanwhile
  std::filesystem::remove(data / "CUS_MAST.DBF");
  std::filesystem::remove(data / "CUS_MAST.CDX");
  CodGeni g;
  g.assignCb(&cb);
  ASSERT_EQ(chk_cus(0, &g), 0);
  // Proves the customers are gone, so the two counted after the restore can only come from the
  // package.
  ASSERT_EQ(customers(), 0);

  withPassword("restore-pass-15", [&] { getData(&cb, nullptr); });
  EXPECT_TRUE(shown("備份資料下載完成，ＯＫ!")) << allBoxes();
  EXPECT_TRUE(shown("作業完成。")) << allBoxes();
  EXPECT_EQ(customers(), 2);
  for (const DbaseEntry& e : dbase_tables) {
    // The package held no index files, yet a restored table must have one beside it and open with
    // it.
    EXPECT_TRUE(fileExists(data / (std::string(e.def->name) + ".CDX"))) << e.word;
    Data4* d = d4open(&cb, e.def->name);
    ASSERT_NE(d, nullptr) << e.word;
    d4close(d);
  }
  Data4* d = d4open(&cb, "CUS_MAST");
  ASSERT_NE(d, nullptr);
  d4tagSelect(d, d4tag(d, "CUS_MAST"));
  // Finding C002 through the tag shows that the index covers the restored records; the one made
  // for the empty table would not find it.
  EXPECT_EQ(d4seek(d, "C002"), 0);
  d4close(d);
  for (const auto& e : std::filesystem::directory_iterator(data.path))
    EXPECT_FALSE(e.is_directory()) << e.path();  // no work folder left behind
}

TEST_F(Online, PackageWithADotDotPathIsRefused) {
  addCustomer("C001");
  // a package that holds a good table and one entry that climbs out of the folder
  int err = 0;
  zip_t* z = zip_open((server / "KVD/TST0000001.ZIP").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  // libzip reads a buffer source when zip_close writes the archive, so the bytes must stay valid
  // until then. The size less one drops the closing NUL, leaving 11 bytes.
  static const char bytes[] = "not a table";
  zip_file_add(z, "CUS_MAST.DBF", zip_source_buffer(z, bytes, sizeof bytes - 1, 0), 0);
  zip_file_add(z, "../evil.dbf", zip_source_buffer(z, bytes, sizeof bytes - 1, 0), 0);
  ASSERT_EQ(zip_close(z), 0);
  auto before = snapshot();
  withPassword("restore-pass-15", [&] { getData(&cb, nullptr); });
  EXPECT_TRUE(shown("傳回資料不合格,作業中止!")) << allBoxes();
  EXPECT_FALSE(shown("作業完成。"));
  auto after = snapshot();
  after.erase("TST0000001.ZIP");  // the package fetched stays beside the tables
  // One bad entry refuses the whole package: the acceptable CUS_MAST.DBF must not have replaced
  // the table either.
  EXPECT_EQ(after, before);
  EXPECT_FALSE(fileExists(data.path + "/../evil.dbf"));
  EXPECT_EQ(customers(), 1);
}

TEST_F(Online, WrongPasswordFetchesNothing) {
  // The content need not be an archive, since the password is checked before anything is fetched.
  writeFile(server / "KVD/TST0000001.ZIP", "whatever");
  withPassword("wrong", [&] { getData(&cb, nullptr); });
  EXPECT_TRUE(shown("密碼不符，作業中止！")) << allBoxes();
  EXPECT_FALSE(fileExists(data / "TST0000001.ZIP"));
}

TEST_F(Online, ExclusiveUseTest) {
  writeFile(data / "#1234567.dbf", "left over");
  pid_t pid;
  // ready carries the child's word that its table is open; go holds the child until the parent
  // closes its end.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid = fork();
  if (pid == 0) {  // another workstation with the customers open
    // The child must close its own copy of the write end, or its read on go would never see end of
    // file and it would hang.
    close(go[1]);
    close(ready[0]);
    Code4 other;
    code4init(&other);
    other.logFile = "";
    Data4* d = d4open(&other, "CUS_MAST");
    char c = d ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(go[0], &c, 1);
    // Leaves without exit handlers or destructors, which belong to the parent's copy of the test.
    _exit(0);
  }
  close(go[0]);
  close(ready[1]);
  char c = 0;
  // Blocks until the child has the table open; without it tesExcl could run first and succeed.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(tesExcl(&cb, nullptr), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], cp::tr("開檔測試失敗") + "\n" + cp::tr("請確定其他使用者均已離開本系統!") + "\nCUS_MAST.DBF\n");
  // Leftover work files are deleted only once the test for exclusive use succeeds.
  EXPECT_TRUE(fileExists(data / "#1234567.dbf"));
  close(go[1]);
  // Wait for the child's end, which releases its hold on the table, before trying again.
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(tesExcl(&cb, nullptr), 0);
  EXPECT_FALSE(fileExists(data / "#1234567.dbf"));
}

}  // namespace

namespace {

// The list: a service's first character picks it; after service 3 the list comes back (Esc then
// ends it); service 2 starts the configured program and ends the list.
TEST_F(Online, ServicesList) {
  writeFile(server / "KVD/new.ver", "1.00\r\n");
  std::string marker = data / "remote.txt";
  std::string remote = data / "remote.sh";
  writeFile(remote, "#!/bin/sh\necho \"$1\" > '" + marker + "'\n");
  // The script is started as a program, so it needs the execute bit.
  chmod(remote.c_str(), 0700);
  net::Settings s = net::settings();
  // The setting is a command line: the word after the path must arrive as the script's first
  // argument.
  s.remoteCommand = remote + " maintenance";
  net::setSettings(s);
  {
    term::Headless t(100, 30);
    term::App app(t);
    t.type("3");
    t.push(term::key(term::KeyCode::Esc));
    EXPECT_EQ(OnOnline(&cb, nullptr), 0);
    EXPECT_TRUE(shown("無比目前更新版之程式軟體!")) << allBoxes();
    EXPECT_EQ(t.read(0), std::nullopt);  // both keys were used by the list
  }
  {
    term::Headless t(100, 30);
    term::App app(t);
    t.type("2");
    t.push(term::chr("x"));  // not read: the list has ended
    EXPECT_EQ(OnOnline(&cb, nullptr), 0);
    // The x is still queued, so the list ended without reading past the 2.
    ASSERT_TRUE(t.read(0).has_value());
    for (int i = 0; i < 200 && readFile(marker).empty(); ++i) usleep(50000);
    EXPECT_EQ(readFile(marker), "maintenance\n");
  }
  boxes.clear();
  s.remoteCommand.clear();
  net::setSettings(s);
  // Called directly, without the list: with no command configured it reports the missing program
  // in a box.
  runRemote(&cb, nullptr);
  EXPECT_TRUE(shown("pcAnywhere 不存在!")) << allBoxes();
}

}  // namespace
