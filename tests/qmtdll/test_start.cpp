// Start-up: the globals prc_init1 fills, the error-log folder, the installation settings, the
// engine settings of d0init and the error-log table.
#include <sys/stat.h>

#include "platform/profile/profile.h"
#include "qmt_fixture.h"

namespace {

// These globals belong to the whole process, so a value left by one test would count as already
// set in the next. Blanks are the state in which prc_init1 fills a global. c4client_pwd is not
// reset here, so a test that checks it has to clear it itself.
void blankGlobals() {
  for (std::string* g : {&default_dir, &current_dir, &tmpfile_dir, &errlog1_dir, &server_dir,
                         &cus_str, &trace_str, &super_pass})
    *g = "  ";
  compiler_day = "        ";
}

class Start : public InFolder {
 protected:
  void SetUp() override {
    InFolder::SetUp();
    blankGlobals();
    // The two names differ only in case and are separate variables. Both are removed, because a
    // value from the shell that runs the tests would decide errlog1_dir.
    unsetenv("ERR");
    unsetenv("err");
    // Keeps the settings lookup inside the test's own folder, away from the settings of the user
    // who runs the tests. The folder "config" is not created here; a test that saves settings
    // creates it first.
    setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ERR");
    unsetenv("err");
    blankGlobals();
    InFolder::TearDown();
  }
};

TEST_F(Start, GlobalSetBeforeStartKeepsItsValueTheOthersTakeTheWorkingFolder) {
  default_dir = "/data/books";
  prc_init1(".\\kvd", 42);
  EXPECT_EQ(default_dir, "/data/books");
  EXPECT_EQ(current_dir, dir_);
  EXPECT_EQ(tmpfile_dir, dir_);  // current_dir, not default_dir
  EXPECT_EQ(server_dir, dir_);
  EXPECT_EQ(cur_file, ".\\kvd");
  EXPECT_EQ(cur_line, 42u);
  EXPECT_EQ(compiler_day.size(), 8u);
  EXPECT_EQ(expr, nullptr);
  EXPECT_EQ(r0mast, nullptr);
}

TEST_F(Start, TextWhoseSecondCharacterIsNotBlankCountsAsSet) {
  // A blank first character alone does not make a global blank, and neither does a blank second
  // one. Both values must survive prc_init1 unchanged.
  tmpfile_dir = " x";
  default_dir = "x ";
  prc_init1("kvd", 1);
  EXPECT_EQ(tmpfile_dir, " x");
  EXPECT_EQ(default_dir, "x ");
  EXPECT_TRUE(qmt::isBlank("  "));
  EXPECT_TRUE(qmt::isBlank(""));
  EXPECT_FALSE(qmt::isBlank(" x"));
}

TEST_F(Start, ErrorLogFolderFromErrThenErr) {
  std::filesystem::create_directory(path("logs"));
  std::filesystem::create_directory(path("other"));
  struct Case {
    const char* ERR;  // nullptr: not set
    const char* err;
    std::string want;
  } cases[] = {
      {"logs", nullptr, "logs"},           // a folder that exists
      {"missing", nullptr, dir_},          // one that does not: the working folder
      {nullptr, "other", "other"},         // "err" when "ERR" is not set
      {"missing", "other", dir_},          // "ERR" set decides, even when unusable
      {nullptr, nullptr, dir_},
  };
  for (const Case& c : cases) {
    // The environment carries over from one round to the next, so a null entry has to remove the
    // variable and not merely skip setting it.
    c.ERR ? setenv("ERR", c.ERR, 1) : unsetenv("ERR");
    c.err ? setenv("err", c.err, 1) : unsetenv("err");
    // prc_init1 keeps a value that is set. Without this reset the second case would still find
    // "logs" from the first.
    errlog1_dir = "  ";
    prc_init1("kvd", 1);
    EXPECT_EQ(errlog1_dir, c.want) << (c.ERR ? c.ERR : "-") << " " << (c.err ? c.err : "-");
  }
}

TEST_F(Start, InstallationSettingsFillBlankGlobalsOnly) {
  prof::InstallSettings s;
  s.cusStr = "大華貿易";
  s.traceStr = "A123456789";
  // The settings hold a hash, not the password. This is why super_pass is checked with
  // checkPassword below and not compared with "secret".
  s.superPass = prof::hashPassword("secret");
  s.engineFtpPassword = "pw";
  std::filesystem::create_directories(path("config"));
  ASSERT_TRUE(prof::saveInstallSettings(prof::installSettingsPath("kvd"), s).ok);
  // Set before the start although the file holds another code, so the two sources compete and the
  // preset one has to win.
  trace_str = "PRESET";
  c4client_pwd.clear();
  prc_init1("kvd", 1);
  EXPECT_EQ(cus_str, cp::fit(cp::fromUtf8("大華貿易"), 30));
  EXPECT_EQ(trace_str, "PRESET");
  EXPECT_TRUE(prof::checkPassword(super_pass, "secret"));
  EXPECT_EQ(c4client_pwd, "pw");
  EXPECT_EQ(qmt::installationProblem(), "");
}

TEST_F(Start, WithoutInstallationSettingsTheCodeStaysBlank) {
  // No file was saved in this test. That is a normal state: the globals stay blank and no problem
  // is reported.
  prc_init1("kvd", 1);
  EXPECT_TRUE(qmt::isBlank(trace_str));
  EXPECT_TRUE(qmt::isBlank(cus_str));
  EXPECT_TRUE(qmt::isBlank(super_pass));
  EXPECT_EQ(qmt::installationProblem(), "");
}

TEST_F(Start, SettingsFileOthersCanReadIsRefused) {
  std::filesystem::create_directories(path("config"));
  prof::InstallSettings s;
  s.traceStr = "A123456789";
  std::string file = prof::installSettingsPath("kvd");
  ASSERT_TRUE(prof::saveInstallSettings(file, s).ok);
  // Saving succeeded, and only the added read permission for group and others makes the file
  // unacceptable. The refusal then shows in two places: trace_str stays blank and
  // installationProblem gives a text.
  chmod(file.c_str(), 0644);
  prc_init1("kvd", 1);
  EXPECT_TRUE(qmt::isBlank(trace_str));
  EXPECT_NE(qmt::installationProblem(), "");
}

TEST_F(Start, D0initSetsTheSystemsEngineSettings) {
  Code4 cb;
  // The four members start with values other than those expected below, so the checks pass only if
  // d0init itself writes them.
  cb.accessMode = OPEN4DENY_RW;
  cb.readOnly = 1;
  cb.errOpen = 0;
  cb.logFile = "other.log";
  d0init(cb);
  EXPECT_EQ(cb.accessMode, OPEN4DENY_NONE);
  EXPECT_EQ(cb.readOnly, 0);
  EXPECT_EQ(cb.errOpen, 1);
  EXPECT_EQ(cb.errFieldName, 1);
  EXPECT_EQ(qmt::engine(), &cb);
  EXPECT_EQ(d0initialize(cb, 1, 2, 3, 4, 5), 0);
  // The engine's error file stays in the folder of the start when the program works elsewhere.
  std::filesystem::create_directory(path("work"));
  std::filesystem::current_path(path("work"));
  // With errOpen on, a table that cannot be opened is an engine error, and this makes the engine
  // write its error file.
  EXPECT_EQ(d4open(&cb, "MISSING"), nullptr);
  std::filesystem::current_path(dir_);
  EXPECT_TRUE(std::filesystem::exists(path("c4err.log")));
  EXPECT_FALSE(std::filesystem::exists(path("work/c4err.log")));
}

TEST_F(Start, ErrorLogTableIsCreatedThenOpened) {
  Code4 cb;
  d0init(cb);
  ERR_LOG1 log;
  ASSERT_EQ(log.open(cb), 0);
  ASSERT_NE(log.DEBUG_INFO, nullptr);
  EXPECT_EQ(f4len(log.ERR_STR), 50u);
  EXPECT_EQ(d4numFields(log.data), 14);
  log.close();
  EXPECT_TRUE(xb_os::existsCaseless(path("ERR_LOG1.dbf")));
  // A second object finds the table the first one made. The same 14 fields show that opening and
  // creating agree on the structure.
  ERR_LOG1 again;
  EXPECT_EQ(again.open(cb), 0);
  EXPECT_EQ(d4numFields(again.data), 14);
}

}  // namespace
