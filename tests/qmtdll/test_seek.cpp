// Seeks and tag selection: the results 0 found, 2 not found, 3 end of file, past deleted records.
#include "qmt_fixture.h"

namespace {

// Builds small tables with chosen records deleted, then checks both the result of each seek and
// the record it stops on. The selected tag and current record belong to the table, so calls build
// on each other: a seek needs a tag chosen before it, and a range skip goes on from the record the
// seek reached. Rules whose breach raises an internal error are tried in child processes, which
// keeps the test process and its table unchanged.
class Seek : public WithEngine {
 protected:
  // Keys in tag order with the marked ones deleted; the tag shows deleted records unless filtered.
  Data4* table(const std::vector<std::string>& keys, const std::vector<std::string>& deleted,
               const char* filter = nullptr) {
    Data4* d = makeTable("SEEKS", keys, true, filter);
    if (!d) return nullptr;
    // The loop goes by record number, so a filtered tag that loses its deleted records cannot make
    // it miss one.
    for (long r = 1; r <= d4recCount(d); ++r) {
      d4go(d, r);
      for (const std::string& k : deleted)
        if (name(d) == k) d4delete(d);
    }
    // The deletion marks must be written out before the tag is used, the last one included, or a
    // filtered tag could still offer a deleted record.
    d4flush(d);
    d4tagSelect(d, d4tag(d, "SEEKS"));
    return d;
  }
  static std::string name(Data4* d) {
    if (d4eof(d)) return "<eof>";
    std::string s = f4str(d4field(d, "NAME"));
    // For an all-blank field nothing is found and npos + 1 wraps to 0, so the name comes out
    // empty.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

TEST_F(Seek, ResultsAndTheRecordReached) {
  struct Case {
    const char* what;
    const char* key;
    int want;
    const char* at;
    bool recordOrder = false;  // no tag selected: the engine seeks in the default tag
  } cases[] = {
      {"empty key: the first record not deleted", "", 0, "AB2"},
      {"a key shorter than the tag key", "AB", 0, "AB2"},
      {"found record deleted, next has another key", "AB1", 2, "AB2"},
      {"found record deleted, next begins with the key", "AC", 0, "AC2"},
      {"not there: the record after it", "AA", 2, "AB2"},
      {"after every key", "Z", 3, "<eof>"},
      {"the last key is deleted", "B", 3, "<eof>"},
      {"a key of blanks is sought as it is", "  ", 2, "AB2"},
      {"record order, not there: no internal error", "AC15", 2, "AC2", true},
      {"record order, after every key: no internal error", "Z", 3, "<eof>", true},
  };
  // tag order: "" (deleted), AB1 (deleted), AB2, AC1 (deleted), AC2, B (deleted)
  Data4* d = table({"B", "AC2", "AC1", "AB2", "AB1", ""}, {"", "AB1", "AC1", "B"});
  ASSERT_NE(d, nullptr);
  for (const Case& c : cases) {
    // The tag is selected anew for each case, because the cases in record order leave none
    // selected.
    d4tagSelect(d, c.recordOrder ? nullptr : d4tag(d, "SEEKS"));
    // A deleted hit is passed over and the next record is tested against the key. "AB1" moves on
    // to AB2, which does not begin with it, so 2; "AC" moves from AC1 to AC2, which does, so 0. An
    // empty key fits any record, while a key of blanks does not fit AB2.
    EXPECT_EQ(seek1(d, c.key, "Kvd/test", 3), c.want) << c.what;
    EXPECT_EQ(name(d), c.at) << c.what;
    EXPECT_EQ(debug_info, " ") << c.what;
  }
  EXPECT_EQ(qmt::internalErrors(), 0);
}

TEST_F(Seek, FilteredTagHidesDeletedRecordsAtOnce) {
  Data4* d = table({"A1", "A2", "B1"}, {"A1"}, ".NOT. DELETED()");
  ASSERT_NE(d, nullptr);
  // A1 is not in the tag at all, so the seek stops at the next entry, A2, and reports 2.
  EXPECT_EQ(seek1(d, "A1", "s", 1), 2);
  EXPECT_EQ(name(d), "A2");
  EXPECT_EQ(seek1(d, "A", "s", 1), 0);
  EXPECT_EQ(name(d), "A2");
}

TEST_F(Seek, RelationSeekMissLeavesBlankFields) {
  Data4* d = table({"A1", "B1"}, {});
  EXPECT_EQ(rel_seek1(d, "A", "s", 1), 0);
  EXPECT_EQ(name(d), "A1");
  // seek1 would stay on the following record, B1. rel_seek1 goes to end of file instead, so fields
  // read through the relation are blank and not those of another key.
  EXPECT_EQ(rel_seek1(d, "AZ", "s", 1), 2);
  EXPECT_TRUE(d4eof(d));
  EXPECT_STREQ(f4str(d4field(d, "NAME")), "          ");
}

TEST_F(Seek, RangeSkipWithinAKey) {
  Data4* d = table({"A1", "A2", "A3", "B1"}, {"A2"});
  ASSERT_EQ(seek1(d, "A", "s", 1), 0);
  // The result is 1 while the next undeleted record still begins with the key. The second call
  // meets B1, leaves the range and goes to end of file with 2.
  EXPECT_EQ(rel_skip2(&cb_, d, "A"), 1);
  EXPECT_EQ(name(d), "A3");  // A2 is deleted
  EXPECT_EQ(rel_skip2(&cb_, d, "A"), 2);
  EXPECT_TRUE(d4eof(d));
}

TEST_F(Seek, OrderByNumberAndName) {
  Data4* d = table({"A1"}, {});
  // Tags are counted from 1; 0 stands for no tag.
  Tag4* t = order1(d, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(d4tagSelected(d), t);
  EXPECT_EQ(order1(d, 0), nullptr);  // record order
  EXPECT_EQ(d4tagSelected(d), nullptr);
  EXPECT_EQ(order1(d, "seeks"), t);  // names in any letter case
  EXPECT_EQ(order1(static_cast<Data4*>(nullptr), 1), nullptr);
}

TEST_F(Seek, SelectGivesTheTagLastSelectedOnTheTable) {
  static const FIELD4INFO fields[] = {
      {"NAME", 'C', 10, 0, 0}, {"QTY", 'N', 5, 0, 0}, {nullptr, 0, 0, 0, 0}};
  static const TAG4INFO tags[] = {
      {"TWO", "NAME", nullptr, 0, 0}, {"TWO_QTY", "QTY", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  Data4* d = d4create(&cb_, "TWO", fields, tags);
  ASSERT_NE(d, nullptr);
  Data4* got = nullptr;
  Tag4* tag = nullptr;
  // Creating the table may leave a tag selected, so it is cleared first to test the fallback.
  d4tagSelect(d, nullptr);
  select1(&cb_, got, tag, "TWO", "s", 1);
  EXPECT_EQ(tag, d4tag(d, "TWO")) << "none selected: the first tag";
  d4tagSelect(d, d4tag(d, "TWO_QTY"));
  // The table is named by its number this time; the tag must still come from the table's own
  // selection.
  select1(&cb_, got, tag, 1, "s", 1);
  EXPECT_EQ(got, d);
  EXPECT_EQ(tag, d4tag(d, "TWO_QTY")) << "the tag last selected on the table";
}

// Each internal error runs in its own process: the second of a process would end it.
void expectRule(const std::function<void()>& act, const char* rule, unsigned line,
                const std::function<bool()>& after = [] { return true; }) {
  // The child exits 0 only if exactly one box appeared, it names the rule, cur_line holds the
  // expected number and the extra check passes. If the library reports another number for a rule,
  // the calls below must change with it.
  EXPECT_EXIT(
      {
        ScriptedUi ui;
        ui.install();
        act();
        bool ok = ui.boxes.size() == 1 && ui.boxes[0].text.find(rule) != std::string::npos &&
                  cur_line == line && after();
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << rule;
}

TEST_F(Seek, InternalErrorsOfTheRules) {
  Data4* d = table({"A1"}, {});
  expectRule([&] { order1(d, 2); }, "beg_tag==NULL", 49);
  expectRule([&] { order1(d, "NOSUCH"); }, "tag == NULL", 71,
             [&] { return d4tagSelected(d) == nullptr; });
  // The tag is cleared inside the action, so it happens in the child and the parent's table keeps
  // its selection for the next rule.
  expectRule([&] { d4tagSelect(d, nullptr); seek1(d, "A", "s", 1); }, "cur_tag==NULL",
             199);
  expectRule([&] { d4tagSelect(d, nullptr); rel_skip2(&cb_, d, "A"); }, "cur_tag==NULL", 223,
             [&] { return d4eof(d) != 0; });
}

}  // namespace
