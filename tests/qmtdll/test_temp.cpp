// Temporary names, work files and their owner, the safe copy.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include <fstream>
#include <set>

#include "qmt_fixture.h"

namespace {

class Temp : public WithEngine {};

// An empty string is not accepted, so a name that lacks its digits fails the test.
bool allDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The number says how many characters of the buffer are kept as prefix, and digits fill the name
// up to eight. With 3, "RPTXYZ" becomes RPT and five digits. With 0 the old text is dropped, and
// -1 uses "##". The result replaces the buffer's text, so it needs room for nine bytes.
TEST_F(Temp, NamesOfPrefixAndDigits) {
  char a[16] = "";
  ASSERT_NE(mk_temp(a, -1), nullptr);
  EXPECT_EQ(std::string(a).size(), 8u);
  EXPECT_EQ(std::string(a, 2), "##");
  EXPECT_TRUE(allDigits(a + 2));
  char b[16] = "RPTXYZ";
  ASSERT_EQ(mk_temp(b, 3), b);
  EXPECT_EQ(std::string(b, 3), "RPT");
  EXPECT_TRUE(allDigits(b + 3));
  EXPECT_EQ(std::string(b).size(), 8u);
  char c[16] = "xx";
  ASSERT_NE(mk_temp(c, 0), nullptr);
  EXPECT_TRUE(allDigits(c));
  EXPECT_EQ(std::string(c).size(), 8u);
}

TEST_F(Temp, NameWhoseFamilyExistsInAnyCaseIsNotGiven) {
  // with eight prefix characters there is one possible name
  std::ofstream(path("abcdefgh.DBF")) << "x";
  char name[16] = "ABCDEFGH";
  EXPECT_EQ(mk_temp(name, 8), nullptr);
  EXPECT_STREQ(name, "ABCDEFGH");  // unchanged
  char other[16] = "ABCDEFGX";
  // mk_temp does more than find a free name: it creates a file of that name, and this reservation
  // is what makes the next request fail.
  ASSERT_NE(mk_temp(other, 8), nullptr);
  EXPECT_TRUE(std::filesystem::exists(path("ABCDEFGX")));  // taken by its own file
  char again[16] = "ABCDEFGX";
  EXPECT_EQ(mk_temp(again, 8), nullptr);  // a second request finds it taken
}

TEST_F(Temp, SeveralProcessesAtOnceNeverShareAName) {
  // 8 processes draw 8 names each at the same moment from a space of 100 (prefix of 6, two
  // digits), so they keep drawing the same numbers.
  const int kProcs = 8, kEach = 8;
  int fds[kProcs];
  std::vector<pid_t> pids;
  // A starting gate. The children wait in read until the last writing end is closed, which wakes
  // all of them at once.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  for (int p = 0; p < kProcs; ++p) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(out[0]);
      // Without this the child would hold a writing end of the gate itself and wait forever.
      close(go[1]);
      char c;
      // The end of the pipe gives 0 and is the expected signal; only a negative value is a
      // failure.
      if (read(go[0], &c, 1) < 0) _exit(2);  // all start together
      std::string got;
      for (int i = 0; i < kEach; ++i) {
        // Filled again for each draw, because mk_temp overwrites the buffer with the name it
        // gives.
        char name[16] = "SHARED";
        if (mk_temp(name, 6)) got += std::string(name) + "\n";
      }
      if (write(out[1], got.data(), got.size()) < 0) _exit(3);
      _exit(0);  // no clean-up: the names stay taken for the check
    }
    // The parent must give up its writing end, or its read loop below would never see the end of
    // this child's output.
    close(out[1]);
    fds[p] = out[0];
    pids.push_back(pid);
  }
  close(go[0]);
  close(go[1]);  // go
  // A multiset keeps duplicates. The total of 64 shows that no child went short of names, and the
  // count of 1 for each shows that no name was given twice.
  std::multiset<std::string> names;
  for (int p = 0; p < kProcs; ++p) {
    std::string all;
    char buf[512];
    for (ssize_t n; (n = read(fds[p], buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
    close(fds[p]);
    for (size_t from = 0, nl; (nl = all.find('\n', from)) != std::string::npos; from = nl + 1)
      names.insert(all.substr(from, nl - from));
  }
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  EXPECT_EQ(names.size(), size_t(kProcs * kEach));
  for (const std::string& n : names) EXPECT_EQ(names.count(n), 1u) << n;
}

TEST_F(Temp, SweepRemovesOnlyWorkFilesNoProcessHolds) {
  char mine[16];
  ASSERT_NE(mk_temp(mine, -1), nullptr);
  std::ofstream(path(std::string(mine) + ".dbf")) << "x";
  std::ofstream(path("##000001.dbf")) << "left by a process that ended";
  std::ofstream(path("##000001.idx")) << "x";
  std::ofstream(path("KEEP.dbf")) << "not a work file";
  // The two are the .dbf and the .idx of ##000001. The files of mine stay because this process
  // still holds the name, and KEEP.dbf because it does not have the form of a work file.
  EXPECT_EQ(qmt::sweepWorkFiles(dir_), 2);
  EXPECT_TRUE(std::filesystem::exists(path(std::string(mine) + ".dbf")));  // its maker lives
  EXPECT_TRUE(std::filesystem::exists(path(mine)));
  EXPECT_FALSE(std::filesystem::exists(path("##000001.dbf")));
  EXPECT_TRUE(std::filesystem::exists(path("KEEP.dbf")));
  // a work table another user has open is held too
  Code4 other;
  d0init(other);
  static const FIELD4INFO f[] = {{"A", 'C', 1, 0, 0}, {nullptr, 0, 0, 0, 0}};
  Data4* open = d4create(&other, "##000002", f, nullptr);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(qmt::sweepWorkFiles(dir_), 0);
  d4close(open);
  // The same sweep that found nothing to remove a moment ago now takes the table, since closing it
  // ended the hold.
  EXPECT_EQ(qmt::sweepWorkFiles(dir_), 1);
  // Giving a name back removes the reservation file and also the .dbf made under that name.
  qmt::releaseTempName(dir_, mine);
  EXPECT_FALSE(std::filesystem::exists(path(mine)));
  EXPECT_FALSE(std::filesystem::exists(path(std::string(mine) + ".dbf")));
}

TEST_F(Temp, TmpMakRemovesEverythingItMade) {
  std::filesystem::create_directory(path("tmp"));
  tmpfile_dir = path("tmp");
  std::string fileName, tableName;
  {
    // Lives in an inner block so that its destructor has run before the folder is checked for
    // being empty.
    TmpMak tmp;
    tmp.assignCB(&cb_);
    FILE* f = tmp.tmpfile();
    ASSERT_NE(f, nullptr);
    fileName = tmp.lastName();
    EXPECT_EQ(std::fputs("spool", f), 1);
    // The memo field gives the table a second file next to the .dbf, and the clean-up has to
    // remove that one too.
    static const FIELD4INFO fields[] = {{"K", 'C', 4, 0, 0}, {"NOTE", 'M', 10, 0, 0},
                                        {nullptr, 0, 0, 0, 0}};
    Data4* d = tmp.tmpfile(fields);
    ASSERT_NE(d, nullptr);
    tableName = tmp.lastName();
    EXPECT_NE(fileName, tableName);
    EXPECT_EQ(std::string(tableName, 0, 2), "##");
    // Makes sure the files really were made in this folder; otherwise the check for an empty
    // folder below would prove nothing.
    EXPECT_FALSE(std::filesystem::is_empty(path("tmp")));
  }
  EXPECT_TRUE(std::filesystem::is_empty(path("tmp")));
  tmpfile_dir = "  ";
}

TEST_F(Temp, TmpMakSurvivesItsTablesClosedByTheOwner) {
  // Made with new so that the test decides when the destructor runs: after the engine has closed
  // the table. The object must then remove its files without using the table pointer it was given.
  TmpMak* tmp = new TmpMak;
  tmp->assignCB(&cb_);
  static const FIELD4INFO fields[] = {{"K", 'C', 4, 0, 0}, {nullptr, 0, 0, 0, 0}};
  ASSERT_NE(tmp->tmpfile(fields), nullptr);
  code4close(&cb_);  // a module window closes every table at once
  delete tmp;
  int left = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_)) left += e.path().filename().string()[0] == '#';
  EXPECT_EQ(left, 0);
}

void addTagWithoutTable(Code4* cb) {
  ScriptedUi ui;
  ui.install();
  TmpMak tmp;
  tmp.assignCB(cb);
  static const TAG4INFO tags[] = {{"K", "K", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  // addTag is called before any tmpfile, so there is no table to put the tag on. It has to return
  // null and show one error box.
  bool ok = tmp.addTag(tags) == nullptr && ui.boxes.size() == 1 &&
            ui.boxes[0].text.find("has_tmp !=1") != std::string::npos &&
            cur_file == "Source/P0tmpmk" && cur_line == 136;
  // Ends the child at once with the verdict and without running destructors, so the function does
  // not return to the caller.
  _exit(ok ? 0 : 1);
}

TEST_F(Temp, AddTagWithoutATableIsAnInternalError) {
  EXPECT_EXIT(addTagWithoutTable(&cb_), ::testing::ExitedWithCode(0), "");
}

// ---- copy2 ---------------------------------------------------------------------------------------

std::string slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Temp, CopyReplacesTheDestination) {
  std::string data(30000, '\0');
  // Steps of 7 pass through all 256 byte values, zero and line ends included, so a copy that
  // treats the data as text would show.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  std::ofstream(path("SRC.DBF"), std::ios::binary) << data;
  std::ofstream(path("DST.DBF")) << "old";
  EXPECT_EQ(copy2(path("SRC.DBF").c_str(), path("DST.DBF").c_str()), 0);
  EXPECT_EQ(slurp(path("DST.DBF")), data);
  EXPECT_EQ(copy2(path("src.dbf").c_str(), path("new.dbf").c_str()), 0);  // any letter case
  EXPECT_EQ(slurp(path("new.dbf")), data);
  // Three entries are the source, the replaced destination and the new file. A fourth would be a
  // helper file of the copy left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 3);  // nothing left over
}

TEST_F(Temp, FailedCopyLeavesTheDestinationUntouched) {
  std::ofstream(path("DST.DBF")) << "precious";
  EXPECT_EQ(copy2(path("NONE.DBF").c_str(), path("DST.DBF").c_str()), 1);
  EXPECT_EQ(slurp(path("DST.DBF")), "precious");
  std::filesystem::create_directory(path("dir"));
  // The name exists, so this fails at a later point than the missing source above, and the
  // destination must be untouched all the same.
  EXPECT_EQ(copy2(path("dir").c_str(), path("DST.DBF").c_str()), 1);  // unreadable source
  EXPECT_EQ(slurp(path("DST.DBF")), "precious");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

// Runs in a child whose files may not grow past 1000 bytes: every write past that fails.
void copyThatCannotWrite(const std::string& src, const std::string& dst) {
  // By default this signal ends the process at the first write past the limit. Ignored, it lets
  // the write return an error that copy2 can handle.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim{1000, 1000};
  // The limit holds for the whole process, and an ordinary process cannot raise the hard limit
  // again, so this must not run in the test program itself.
  setrlimit(RLIMIT_FSIZE, &lim);
  _exit(copy2(src.c_str(), dst.c_str()));
}

TEST_F(Temp, CopyWhoseWriteFailsLeavesTheDestinationUntouched) {
  // Both files are made by the parent, before any limit applies. The 30000 bytes cannot fit into
  // the 1000 the child may write.
  std::ofstream(path("SRC.DBF")) << std::string(30000, 'n');
  std::ofstream(path("DST.DBF")) << "precious";
  EXPECT_EXIT(copyThatCannotWrite(path("SRC.DBF"), path("DST.DBF")), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(slurp(path("DST.DBF")), "precious");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);  // no half copy
}

TEST_F(Temp, CopyBlockSizes) {
  struct Case {
    long long length;
    long block;
  } cases[] = {{100, 20}, {30000, 4096}, {20479, 4095}, {20480, 4096}, {5, 2}, {0, 2}};
  for (const Case& c : cases) EXPECT_EQ(qmt::copyBlock(c.length), c.block) << c.length;
}

TEST_F(Temp, CopyOntoItselfIsAnInternalError) {
  // Opening the destination for writing would empty the source, as both are one file. The child
  // therefore also checks that the content is still there after the refusal.
  EXPECT_EXIT(
      {
        ScriptedUi ui;
        ui.install();
        std::ofstream("A.DBF") << "x";
        int rc = copy2("A.DBF", "A.DBF");
        _exit(rc == 1 && ui.boxes.size() == 1 && slurp("A.DBF") == "x" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
