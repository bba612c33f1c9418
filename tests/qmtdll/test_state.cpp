// Saved table states, positional lists and expression values.
#include "qmt_fixture.h"

namespace {

class State : public WithEngine {
 protected:
  // Gives an open table whose records are the name plus a number: open("AAA", 4) holds AAA1 to
  // AAA4. The tag is deselected so that tests start in record order, but it can still be reached
  // with d4tag.
  Data4* open(const char* name, int records) {
    std::vector<std::string> keys;
    for (int i = 1; i <= records; ++i) keys.push_back(std::string(name) + std::to_string(i));
    Data4* d = makeTable(name, keys, true);
    d4tagSelect(d, nullptr);
    return d;
  }
};

TEST_F(State, RestorePutsTagsRecordsAndTheCallersVariablesBack) {
  Data4* a = open("AAA", 4);
  Data4* b = open("BBB", 2);
  d4tagSelect(a, d4tag(a, "AAA"));
  d4go(a, 2);
  // End of file is not a record of the table, so the snapshot has to keep it as a state of its own
  // and not just as a record to go back to.
  d4goEof(b);
  Data4* cur = a;
  Tag4* tag = d4tagSelected(a);
  ObjStru state;
  // The addresses of cur and tag are handed over, not their values. restoreData later writes the
  // old values through them, so both variables must live as long as the snapshot is used.
  state.saveData(&cb_, &cur, &tag);
  Data4* c = open("CCC", 1);  // opened by the nested work
  // From here to the restore everything the snapshot covers is changed: the selected tag, both
  // record positions and the caller's two variables.
  d4tagSelect(a, nullptr);
  d4go(a, 4);
  d4go(b, 1);
  cur = c;
  tag = nullptr;
  state.restoreData(1);
  EXPECT_EQ(code4numOpen(&cb_), 2);  // CCC closed
  EXPECT_EQ(d4tagSelected(a), d4tag(a, "AAA"));
  EXPECT_EQ(d4recNo(a), 2);
  EXPECT_TRUE(d4eof(b));  // was at end of file
  EXPECT_EQ(cur, a);
  EXPECT_EQ(tag, d4tag(a, "AAA"));
  EXPECT_EQ(state.hasSaved(), 0);
}

TEST_F(State, SavedRecordPastTheCountAfterAPackIsNotUsed) {
  d4close(open("AAA", 4));
  Data4* a = nullptr;
  ASSERT_EQ(d0use_excl(&cb_, a, "AAA"), 0);  // a pack needs the table to itself
  d4go(a, 4);
  Data4* cur = a;
  Tag4* tag = nullptr;
  ObjStru state;
  state.saveData(&cb_, &cur, &tag);
  // Record 4 was saved as the position. Removing 3 and 4 leaves two records after the pack, so 4
  // lies past the count and restoreData has to leave the table on record 1.
  for (long r : {3L, 4L}) {
    d4go(a, r);
    d4delete(a);
  }
  ASSERT_EQ(d4pack(a), 0);
  d4go(a, 1);
  state.restoreData(1);
  EXPECT_EQ(d4recNo(a), 1);  // where it stands
}

TEST_F(State, CloseNewWithAnAliasClosesOnlyThatTable) {
  open("AAA", 1);
  Data4* cur = nullptr;
  Tag4* tag = nullptr;
  ObjStru state;
  state.saveData(&cb_, &cur, &tag);
  open("CCC", 1);
  open("DDD", 1);
  state.closeNew("CCC");
  EXPECT_EQ(code4data(&cb_, "CCC"), nullptr);
  EXPECT_NE(code4data(&cb_, "DDD"), nullptr);
  // Three tables were opened and closeNew took only CCC. freeOrder closes DDD, the other one
  // opened since the snapshot, and AAA from before it stays.
  state.freeOrder();
  EXPECT_EQ(code4numOpen(&cb_), 1);
}

TEST_F(State, OpenNewSelectsTheTagOfTheTablesName) {
  d4close(open("EEE", 2));
  open("AAA", 1);
  Data4* cur = nullptr;
  Tag4* tag = nullptr;
  ObjStru state;
  state.saveData(&cb_, &cur, &tag);
  // openNew has no parameters for its results. It sets cur and tag through the addresses given to
  // saveData, so a snapshot must be taken first.
  state.openNew("EEE");
  ASSERT_NE(cur, nullptr);
  EXPECT_STREQ(d4alias(cur), "EEE");
  EXPECT_EQ(tag, d4tag(cur, "EEE"));
  EXPECT_EQ(d4tagSelected(cur), tag);
  state.openNew("AAA");  // already open: made current
  EXPECT_STREQ(d4alias(cur), "AAA");
}

TEST_F(State, ResOrderWithoutSnapshotIsAnInternalError) {
  // The statement runs in a child process, so the error and the changed globals do not reach other
  // tests. The child reports by its exit code: 0 only if exactly one box appeared with the
  // expected text and cur_line is 118.
  EXPECT_EXIT(
      {
        ScriptedUi ui;
        ui.install();
        ObjStru state;
        state.resOrder();
        _exit(ui.boxes.size() == 1 && cur_line == 118 &&
                      ui.boxes[0].text.find("has_save != 1") != std::string::npos
                  ? 0
                  : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- lists ---------------------------------------------------------------------------------------

struct Node {
  // Must stay the first member. l4add gets the address of the link and l0seq hands back a bare
  // pointer that is cast to Node, which is right only while both addresses are equal.
  LINK4 link;
  int value;
};

TEST(List, PositionalAccessInAnyOrder) {
  LIST0 list;
  // Sized once at the start. Growing the vector later would move the nodes and leave the list
  // pointing at old memory.
  std::vector<Node> nodes(7);
  for (int i = 0; i < 7; ++i) {
    nodes[i].value = i;
    l4add(&list, &nodes[i].link);
  }
  // Mixes jumps to both ends, single steps either way and a repeat, so that a position remembered
  // from the last call is used from every side.
  for (int n : {0, 6, 3, 4, 2, 2, 5, 1, 0, 6}) {
    auto* node = static_cast<Node*>(l0seq(&list, n));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->value, n);
  }
  Node extra{};
  extra.value = 7;
  l4add(&list, &extra.link);  // the cache restarts when the list changed
  EXPECT_EQ(static_cast<Node*>(l0seq(&list, 7))->value, 7);
  EXPECT_EQ(static_cast<Node*>(l0seq(&list, 3))->value, 3);
}

// Positions run from 0 to the count less one. With one node, position 1 is the first invalid one:
// it gives null and an error box.
TEST(List, PositionOfTheNodeCountIsAnInternalError) {
  EXPECT_EXIT(
      {
        ScriptedUi ui;
        ui.install();
        LIST0 list;
        Node one{};
        l4add(&list, &one.link);
        void* got = l0seq(&list, 1);
        _exit(got == nullptr && ui.boxes.size() == 1 && cur_line == 25 &&
                      ui.boxes[0].text.find("list->n_link <= item") != std::string::npos
                  ? 0
                  : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- expressions ---------------------------------------------------------------------------------

TEST_F(State, ExpressionValues) {
  Data4* a = makeTable("AAA", {"X1"}, false);
  d4top(a);
  FdEval fd;
  // NAME is padded to its ten characters, so "X1" is followed by eight blanks. QTY was not filled
  // and gives 0, which STR sets in two places as " 0".
  EXPECT_STREQ(fd.eval(a, "NAME+'-'+STR(QTY,2)"), "X1        - 0");
  EXPECT_STREQ(fd.eval(a, "NAME +"), "");  // cannot be parsed
  // Takes away the error left by the expression that could not be parsed, so that it does not
  // affect the parse that follows.
  code4errorCode(&cb_, 0);
  e0parse2(a, "NAME");
  ASSERT_NE(expr, nullptr);
  EXPECT_STREQ(e0string(), "X1        ");
  EXPECT_EQ(result, e0string());
  // no fixed limit on the length of a value
  std::string ten = "NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME";
  // Ten names of ten characters make 100, and the text is used twice, which gives 200.
  EXPECT_EQ(std::string(e0eval2(a, (ten + "+" + ten).c_str())).size(), 200u);
  char dest[] = "abcd";
  // The length of the text already in dest is the limit: four characters are there, so the fifth
  // of "xyzzy" is dropped and the end mark stays in place.
  p0cpy(dest, "xyzzy");
  EXPECT_STREQ(dest, "xyzz");
  e0parse2(a, "QTY");
  // Null arguments drop the parsed expression. After that e0string gives an empty text instead of
  // the last value.
  e0parse2(nullptr, nullptr);
  EXPECT_EQ(expr, nullptr);
  EXPECT_STREQ(e0string(), "");
}

TEST_F(State, RelationPassesDeletedSlaveRecords) {
  static const FIELD4INFO f[] = {{"KEY", 'C', 2, 0, 0}, {"VAL", 'C', 4, 0, 0}, {nullptr, 0, 0, 0, 0}};
  static const TAG4INFO tags[] = {{"SLAVE", "KEY", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  Data4* slave = d4create(&cb_, "SLAVE", f, tags);
  auto add = [](Data4* d, const char* key, const char* val, bool deleted) {
    d4appendStart(d, 0);
    d4blank(d);
    // Clears a deletion mark that may remain from the record handled before, so that only the flag
    // passed in decides whether this one is deleted.
    d4recall(d);
    f4assign(d4field(d, "KEY"), key);
    f4assign(d4field(d, "VAL"), val);
    if (deleted) d4delete(d);
    d4append(d);
  };
  // K1 has a deleted record before its live one, so the search must go on within the key. K2 has
  // only a deleted one, and K3 stands right behind it to show that the search does not run on into
  // the next key.
  add(slave, "K1", "gone", true);
  add(slave, "K1", "live", false);
  add(slave, "K2", "gone", true);
  add(slave, "K3", "next", false);
  Data4* master = d4create(&cb_, "MASTER", f, nullptr);
  add(master, "K1", "", false);
  add(master, "K2", "", false);
  Relate4* rel = nullptr;
  ASSERT_EQ(x0relate(master, "KEY", slave, d4tag(slave, "SLAVE"), 0, rel), 0);
  struct Case {
    long masterRec;
    const char* val;  // the slave's value after p0relate
  } cases[] = {{1, "live"}, {2, "    "}};  // K2 has no live record: blank
  for (const Case& c : cases) {
    d4go(master, c.masterRec);
    // The order matters: relate4doAll looks up the slave for the master's current record, and
    // p0relate then moves on from what it found if that is deleted.
    relate4doAll(rel);
    p0relate(rel);
    EXPECT_STREQ(f4str(d4field(slave, "VAL")), c.val) << c.masterRec;
  }
  relate4free(rel, 0);
}

}  // namespace
