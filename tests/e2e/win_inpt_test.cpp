// The employee test form of the one-record frame (tests/win_inpt, program emp_form) in a real
// pseudo-terminal: a clerk adds a record, finds it again through the pick list, changes it,
// deletes another after the question, and leaves; the table then holds what was typed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CodGeni.h"
#include "P0glob.h"
#include "dbase.h"
#include "platform/codepage/codepage.h"
#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

const std::string kForm = TB_BINARY_DIR "/tests/win_inpt/emp_form";

std::vector<std::string> employees(const std::string& dir) {
  std::vector<std::string> out;
  Code4 c;
  d0init(c);
  Data4* d = d4open(&c, (dir + "/EMP_MAST").c_str());
  if (!d) return out;
  d4tagSelect(d, d4tag(d, "EMP_MAST"));
  for (d4top(d); !d4eof(d); d4skip(d, 1)) {
    std::string no = f4str(d4field(d, "EMP_NO")), na = f4str(d4field(d, "EMP_NA"));
    while (!no.empty() && no.back() == ' ') no.pop_back();
    while (!na.empty() && na.back() == ' ') na.pop_back();
    out.push_back(no + "|" + cp::toUtf8(na));
  }
  code4close(&c);
  return out;
}

TEST(WinInptE2E, AddFindChangeDeleteAndLeave) {
  char tmpl[] = "/tmp/win_inpt_e2e_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  {
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Code4 c;
    d0init(c);
    CodGeni ctx;
    ctx.assignCb(&c);
    ASSERT_EQ(chk_emp(0, &ctx), 0);
    Data4* d = d4open(&c, "EMP_MAST");
    ASSERT_NE(d, nullptr);
    d4appendStart(d, 0);
    d4blank(d);
    f4assign(d4field(d, "EMP_NO"), "E001");
    f4assign(d4field(d, "EMP_NA"), cp::tr("張三").c_str());
    ASSERT_EQ(d4append(d), 0);
    code4close(&c);
    std::filesystem::current_path(old);
  }

  Pty t({kForm, dir}, 24, 80);
  ASSERT_TRUE(t.waitFor("員工代號")) << t.screen();
  ASSERT_TRUE(t.waitFor("張三")) << t.screen();
  EXPECT_TRUE(t.waitFor("A新增")) << t.screen();

  // Add: the mode word, typed fields, Ctrl+W saves and the fields clear for the next record.
  t.send("a");
  ASSERT_TRUE(t.waitFor("新增")) << t.screen();
  ASSERT_TRUE(t.waitGone("張三")) << t.screen();
  t.send("e002");
  t.send(keys::Enter);
  t.send("李四");
  t.send(keys::Ctrl('w'));
  ASSERT_TRUE(t.waitGone("李四")) << t.screen();
  EXPECT_TRUE(t.waitFor("^W存檔")) << t.screen();

  // Esc asks; Yes goes back to browse mode.
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitFor("是否確定脫離?")) << t.screen();
  t.send("y");
  ASSERT_TRUE(t.waitFor("....")) << t.screen();

  // Inquire through the pick list (F2 stands for Ctrl+F1): the second row is E002.
  t.send("i");
  ASSERT_TRUE(t.waitFor("查詢")) << t.screen();
  t.send(keys::F(2));
  ASSERT_TRUE(t.waitFor("E002  李四")) << t.screen();
  t.send("1");
  ASSERT_TRUE(t.waitFor("李四")) << t.screen();
  ASSERT_TRUE(t.waitGone("E001  張三")) << t.screen();
  ASSERT_TRUE(t.waitFor("....")) << t.screen();

  // Modify the name of E002.
  t.send("m");
  ASSERT_TRUE(t.waitFor("修改")) << t.screen();
  t.send("李大四");
  t.send(keys::Ctrl('w'));
  ASSERT_TRUE(t.waitFor("李大四")) << t.screen();
  ASSERT_TRUE(t.waitFor("....")) << t.screen();

  // Delete E001 after the question.
  t.send("h");
  ASSERT_TRUE(t.waitFor("張三")) << t.screen();
  t.send("d");
  ASSERT_TRUE(t.waitFor("是否確定刪除(Y/N)?")) << t.screen();
  t.send("y");
  ASSERT_TRUE(t.waitFor("記錄刪除完成,")) << t.screen();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("李大四")) << t.screen();

  // Esc in browse mode ends the program.
  t.send(keys::Esc);
  int status = t.waitExit();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(employees(dir), std::vector<std::string>{"E002|李大四"});
  std::filesystem::remove_all(dir);
}

}  // namespace
