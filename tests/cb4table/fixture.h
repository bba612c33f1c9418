// Tables with every field type and a production index, made by the engine in a private folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cb4table/Source/CB4Tables.h"
#include "tests/xbase/fixture.h"

namespace cbt {

// The private folder and the shell command of the engine's tests serve here as they are.
using ::TempFolder;
using ::run;

// The records as Debian's python3-dbfread reads them: one line per record, fields joined by "|".
inline std::string dbfread(const TempFolder& tmp, const std::string& table, const std::string& fields) {
  std::string script = tmp.path("read.py");
  FILE* f = std::fopen(script.c_str(), "w");
  std::fprintf(f,
               "import dbfread\n"
               "class Parser(dbfread.FieldParser):\n"
               "    def parseD(self, field, data):\n"
               "        try:\n"
               "            return dbfread.FieldParser.parseD(self, field, data)\n"
               "        except ValueError:\n"
               "            return data\n"
               "t = dbfread.DBF('%s', load=True, parserclass=Parser)\n"
               "for r in t.deleted:\n"
               "    print('deleted', r['CODE'])\n"
               "for r in t:\n"
               "    print('|'.join(repr(r[k]) for k in '%s'.split(',')))\n",
               tmp.path(table).c_str(), fields.c_str());
  std::fclose(f);
  int status = 0;
  std::string out = run("/usr/bin/python3 " + script + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// GOODS: every field type; tags GOODS (CODE), NAMEU (UPPER(NAME)), CODEDAY (CODE+DTOS(DAY)),
// QTY (QTY) and SHORT (LEFT(NAME,3), an expression). Records in file order:
//   1 A001 Apple      2 B002 banana     3 C003 Cherry
//   4 B002 Blueberry  5 D004 Date (deleted)  6 E005 elder
// LINES: the lines of a product, tag LINES (CODE+STR(LINE,3)).
inline void makeTables(const std::string& dir) {
  Code4 cb;
  cb.logFile = dir + "/c4err.log";
  const FIELD4INFO goods[] = {
      {"CNT", 'I', 4, 0, 1},   {"WHEN", 'T', 8, 0, 1},  {"CODE", 'C', 6, 0, 0},  {"NAME", 'C', 20, 0, 0},
      {"QTY", 'N', 8, 2, 0},   {"SMALL", 'N', 3, 0, 0}, {"RATE", 'F', 8, 3, 0},  {"DAY", 'D', 8, 0, 0},
      {"OK", 'L', 1, 0, 0},    {"NOTE", 'M', 10, 0, 0}, {"DBL", 'B', 8, 2, 0},   {"CUR", 'Y', 8, 4, 0},
      {nullptr, 0, 0, 0, 0}};
  const TAG4INFO tags[] = {{"GOODS", "CODE", nullptr, 0, 0},
                           {"NAMEU", "UPPER(NAME)", nullptr, 0, 0},
                           {"CODEDAY", "CODE+DTOS(DAY)", nullptr, 0, 0},
                           {"QTY", "QTY", nullptr, 0, 0},
                           {"SHORT", "LEFT(NAME,3)", nullptr, 0, 0},
                           {nullptr, nullptr, nullptr, 0, 0}};
  Data4* d = d4create(&cb, (dir + "/GOODS").c_str(), goods, tags);
  ASSERT_NE(d, nullptr);
  struct Row {
    const char *code, *name, *qty, *small, *day, *ok, *note;
    long cnt;
  } rows[] = {{"A001", "Apple", "10.5", "7", "20240105", "T", "first memo", 3},
              {"B002", "banana", "3", "12", "20240229", "F", "", -1},
              {"C003", "Cherry", "7.25", "", "", "?", "", 5},
              {"B002", "Blueberry", "1", "1", "20240301", "T", "", 8},
              {"D004", "Date", "4", "4", "20240302", "T", "", 9},
              {"E005", "elder", "20", "2", "20240230", "T", "", 10}};
  for (const Row& r : rows) {
    d4appendStart(d, 0);
    d4blank(d);
    f4assign(d4field(d, "CODE"), r.code);
    f4assign(d4field(d, "NAME"), r.name);
    f4assign(d4field(d, "QTY"), r.qty);
    f4assign(d4field(d, "SMALL"), r.small);
    std::memcpy(f4ptr(d4field(d, "DAY")), (std::string(r.day) + "        ").data(), 8);
    f4ptr(d4field(d, "OK"))[0] = r.ok[0];
    if (*r.note) f4memoAssign(d4field(d, "NOTE"), r.note);
    if (r.cnt < 0) f4assignNull(d4field(d, "CNT"));
    else f4assignLong(d4field(d, "CNT"), r.cnt);
    f4assignNull(d4field(d, "WHEN"));
    f4assignDouble(d4field(d, "RATE"), 1.5);
    f4assignDouble(d4field(d, "DBL"), 2.25);
    f4assignDouble(d4field(d, "CUR"), 12.3456);
    ASSERT_EQ(d4append(d), 0);
  }
  d4go(d, 5);
  d4delete(d);
  d4write(d, 5);
  ASSERT_EQ(d4close(d), 0);

  const FIELD4INFO lines[] = {{"CODE", 'C', 6, 0, 0}, {"LINE", 'N', 3, 0, 0}, {"AMT", 'N', 10, 2, 0}, {nullptr, 0, 0, 0, 0}};
  const TAG4INFO ltags[] = {{"LINES", "CODE+STR(LINE,3)", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  d = d4create(&cb, (dir + "/LINES").c_str(), lines, ltags);
  ASSERT_NE(d, nullptr);
  const char* lrows[][3] = {{"A001", "1", "5"}, {"B002", "1", "6"}, {"A001", "2", "7"}, {"B002", "2", "8"}, {"B002", "3", "9"}};
  for (auto& r : lrows) {
    d4appendStart(d, 0);
    d4blank(d);
    f4assign(d4field(d, "CODE"), r[0]);
    f4assign(d4field(d, "LINE"), r[1]);
    f4assign(d4field(d, "AMT"), r[2]);
    ASSERT_EQ(d4append(d), 0);
  }
  ASSERT_EQ(d4close(d), 0);
}

class DatasetTest : public ::testing::Test {
 protected:
  TempFolder tmp;
  std::unique_ptr<cb4::TCB4Database> db;
  cb4::TCB4Table goods;
  void SetUp() override {
    makeTables(tmp.dir);
    db = std::make_unique<cb4::TCB4Database>();
    db->Handle()->logFile = tmp.path("c4err.log");
    db->setDatabaseName(::testing::UnitTest::GetInstance()->current_test_info()->name());
    db->setTablePath(tmp.dir);
    db->LoginPrompt = false;
    goods.setDatabaseName(db->DatabaseName());
    goods.setTableName("GOODS");
  }
  void TearDown() override {
    goods.Close();
    db.reset();
  }
  // the codes of the records in view, from the first to the last
  static std::string codes(cb4::TCB4Table& t, const char* field = "CODE") {
    std::string out;
    for (t.First(); !t.Eof(); t.Next()) out += (out.empty() ? "" : " ") + t.FieldByName(field).AsString();
    return out;
  }
  static std::string backwards(cb4::TCB4Table& t) {
    std::string out;
    for (t.Last(); !t.Bof(); t.Prior()) out += (out.empty() ? "" : " ") + t.FieldByName("CODE").AsString();
    return out;
  }
};

// The text of the dataset's failure in fn, "" when there is none.
inline std::string message(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const cb4::EDatabaseError& e) {
    return e.what();
  }
  return "";
}

// A second user in a child process: runs fn with its own engine instance, told when to go on and
// telling back through two pipes.
struct Child {
  pid_t pid = -1;
  int toChild[2], toParent[2];
  template <class Fn>
  explicit Child(Fn fn) {
    if (pipe(toChild) != 0 || pipe(toParent) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
      close(toChild[1]);
      close(toParent[0]);
      int rc = fn(*this);
      _exit(rc);
    }
    close(toChild[0]);
    close(toParent[1]);
  }
  // in the child
  void tell(char c) { (void)!write(toParent[1], &c, 1); }
  char hear() {
    char c = 0;
    return read(toChild[0], &c, 1) == 1 ? c : 0;
  }
  // in the parent
  void say(char c) { (void)!write(toChild[1], &c, 1); }
  char listen() {
    char c = 0;
    return read(toParent[0], &c, 1) == 1 ? c : 0;
  }
  int wait() {
    int st = 0;
    waitpid(pid, &st, 0);
    close(toChild[1]);
    close(toParent[0]);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
};

}  // namespace cbt
