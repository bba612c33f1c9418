// Editing under record locks while another process holds and changes records, a whole-table
// lock of the caller, and lock waits ended by Esc.
#include "fixture.h"

using namespace cb4;
using cbt::Child;
using cbt::DatasetTest;
using cbt::message;

namespace {

// The second user: its own engine instance on the same table.
struct Other {
  Code4 cb;
  Data4* d4 = nullptr;
  explicit Other(const cbt::TempFolder& tmp) {
    cb.logFile = tmp.path("c4err_child.log");
    code4lockAttempts(&cb, 1);
    d4 = d4open(&cb, tmp.path("GOODS").c_str());
  }
};

// A presenter that records the wait texts and answers with the keys given, one per call; after
// them no key comes.
struct ScriptedUi {
  std::vector<std::string> shown;
  std::vector<int> keys;
  size_t asked = 0;
  LockWaitUi old;
  ScriptedUi() {
    old = setLockWaitUi({[this](const std::string& s) { shown.push_back(s); },
                         [this](int ms) {
                           if (asked < keys.size()) return keys[asked++];
                           ++asked;
                           usleep(static_cast<useconds_t>(ms) * 1000);
                           return -1;
                         }});
  }
  ~ScriptedUi() { setLockWaitUi(old); }
};


}  // namespace

TEST_F(DatasetTest, EditLocksTheRecordFromEditToPostAgainstAnotherProcess) {
  ScriptedUi ui;
  Child child([&](Child& c) {
    Other o(tmp);
    if (!o.d4 || d4lock(o.d4, 2) != 0) return 1;
    c.tell('L');
    if (c.hear() != 'c') return 2;
    d4go(o.d4, 2);
    f4assign(d4field(o.d4, "NAME"), "Banana2");
    if (d4write(o.d4, 2) != 0 || d4unlock(o.d4) != 0) return 3;
    c.tell('W');
    if (c.hear() != 'p') return 4;
    c.tell(d4lock(o.d4, 2) == r4locked ? 'b' : 'g');  // the dataset is editing record 2
    if (c.hear() != 'q') return 5;
    c.tell(d4lock(o.d4, 2) == 0 ? 'g' : 'b');  // posted: free again
    return 0;
  });
  db->setLockAttempts(2);
  db->setLockDelay(1);
  goods.Open();
  goods.setRecNo(2);
  ASSERT_EQ(child.listen(), 'L');
  // the other user holds record 2: two attempts, then the engine's lock failure
  EXPECT_NE(message([&] { goods.Edit(); }).find("(50)"), std::string::npos);
  EXPECT_EQ(goods.State(), dsBrowse);
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_FALSE(ui.shown[0].empty());
  EXPECT_EQ(ui.shown[1], "");

  child.say('c');
  ASSERT_EQ(child.listen(), 'W');
  goods.Edit();  // reads the record again under its lock
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "Banana2");
  goods.FieldByName("NAME").setValue(std::string("Banana3"));
  child.say('p');
  EXPECT_EQ(child.listen(), 'b');
  goods.Post();
  child.say('q');
  EXPECT_EQ(child.listen(), 'g');
  EXPECT_EQ(child.wait(), 0);
  goods.Close();
  std::string got = cbt::dbfread(tmp, "GOODS.dbf", "CODE,NAME");
  EXPECT_NE(got.find("'B002'|'Banana3'"), std::string::npos) << got;
}

TEST_F(DatasetTest, CancelReleasesTheLockOfTheEdit) {
  goods.Open();
  goods.Edit();  // record 1
  goods.FieldByName("NAME").setValue(std::string("Never"));
  Child first([&](Child&) {
    Other o(tmp);
    return o.d4 && d4lock(o.d4, 1) == r4locked ? 0 : 1;
  });
  EXPECT_EQ(first.wait(), 0);
  goods.Cancel();
  Child second([&](Child&) {
    Other o(tmp);
    return o.d4 && d4lock(o.d4, 1) == 0 ? 0 : 1;
  });
  EXPECT_EQ(second.wait(), 0);
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "Apple");
}

TEST_F(DatasetTest, AWholeTableLockTheCallerTookSurvivesPosts) {
  goods.Open();
  ASSERT_EQ(d4lockFile(goods.Handle()), 0);
  goods.Edit();
  goods.FieldByName("NAME").setValue(std::string("Locked edit"));
  goods.Post();
  goods.Append();
  goods.FieldByName("CODE").setValue(std::string("H008"));
  goods.Post();
  goods.Delete();
  goods.Insert();
  goods.Cancel();
  Child held([&](Child& c) {
    Other o(tmp);
    if (!o.d4) return 1;
    bool refused = d4lock(o.d4, 1) == r4locked && d4lockAppend(o.d4) == r4locked;
    c.tell(refused ? 'b' : 'g');
    if (c.hear() != 'u') return 2;
    return d4lock(o.d4, 1) == 0 ? 0 : 3;
  });
  EXPECT_EQ(held.listen(), 'b');  // the caller's lock still stands after every post
  ASSERT_EQ(d4unlock(goods.Handle()), 0);
  held.say('u');
  EXPECT_EQ(held.wait(), 0);
  goods.Close();
  std::string got = cbt::dbfread(tmp, "GOODS.dbf", "CODE,NAME");
  EXPECT_NE(got.find("'A001'|'Locked edit'"), std::string::npos) << got;
  EXPECT_NE(got.find("deleted H008"), std::string::npos) << got;
}

TEST_F(DatasetTest, ALockWaitShowsItselfAndEndsOnEscAsTheLockFailure) {
  ScriptedUi ui;
  ui.keys = {'a', 27};  // another key first: dropped, the wait goes on
  Child holder([&](Child& c) {
    Other o(tmp);
    if (!o.d4 || d4lock(o.d4, 1) != 0 || d4lockAppend(o.d4) != 0) return 1;
    c.tell('L');
    return c.hear() == 'x' ? 0 : 2;
  });
  ASSERT_EQ(holder.listen(), 'L');
  db->setLockAttempts(WAIT4EVER);
  db->setLockDelay(1);
  goods.Open();
  EXPECT_NE(message([&] { goods.Edit(); }).find("(50)"), std::string::npos);
  EXPECT_EQ(ui.asked, 2u);
  EXPECT_EQ(goods.State(), dsBrowse);
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[1], "");
  EXPECT_EQ(db->LockAttempts(), WAIT4EVER);

  // without a lock at the edit the write waits, and Esc there keeps the changes for another try
  goods.Close();
  goods.setOptions(toUseProductionIndex | toLockOnPost);
  goods.Open();
  goods.Edit();
  goods.FieldByName("NAME").setValue(std::string("Kept"));
  ui.keys.push_back(27);
  EXPECT_NE(message([&] { goods.Post(); }).find("(50)"), std::string::npos);
  EXPECT_EQ(goods.State(), dsEdit);
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "Kept");
  goods.Cancel();
  goods.Append();  // the append lock is held as well
  goods.FieldByName("CODE").setValue(std::string("Z100"));
  ui.keys.push_back(27);
  EXPECT_NE(message([&] { goods.Post(); }).find("(50)"), std::string::npos);
  EXPECT_EQ(goods.State(), dsInsert);
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "Z100");
  holder.say('x');
  EXPECT_EQ(holder.wait(), 0);
  goods.Post();
  goods.Close();
  std::string got = cbt::dbfread(tmp, "GOODS.dbf", "CODE,NAME");
  EXPECT_NE(got.find("'Z100'|''"), std::string::npos) << got;
  EXPECT_NE(got.find("'A001'|'Apple'"), std::string::npos) << got;
}
