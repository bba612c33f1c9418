// Index definitions and selection, key searches, ranges and master-detail.
#include "fixture.h"

using namespace cb4;
using cbt::DatasetTest;
using cbt::message;

namespace {
// Looks a definition up by its exact name. A missing one throws with that name in the text, so the
// test fails there instead of going on with a wrong definition.
const TIndexDef& def(TCB4Table& t, const std::string& name) {
  for (const TIndexDef& d : t.IndexDefs())
    if (d.name == name) return d;
  throw std::runtime_error("no " + name);
}
}  // namespace

TEST_F(DatasetTest, TagExpressionsAreTakenApartIntoFieldsWhenAsked) {
  // without recognition only a bare field name is a key field
  EXPECT_EQ(def(goods, "GOODS").fields, "CODE");
  // UPPER(NAME) is more than a bare field name, so without recognition the whole expression stands
  // in fields, marked ixExpression.
  EXPECT_EQ(def(goods, "NAMEU").options, ixExpression);
  EXPECT_EQ(def(goods, "NAMEU").fields, "UPPER(NAME)");
  // With recognition on, definitions read earlier in this test must come out differently: NAMEU
  // changes from an expression to the field NAME with ixCaseInsensitive.
  goods.setOptions(toUseProductionIndex | toRecognizeTagExpressions);
  struct Case {
    const char* tag;
    const char* fields;
    unsigned options;
  } cases[] = {{"GOODS", "CODE", 0},
               {"NAMEU", "NAME", ixCaseInsensitive},
               {"CODEDAY", "CODE;DAY", 0},
               {"QTY", "QTY", 0},
               {"SHORT", "LEFT(NAME,3)", ixExpression}};
  // Three outcomes are covered: a joined key splits into its fields (CODE;DAY), UPPER turns into
  // an option, and LEFT(NAME,3) stays an expression because it keys on only part of the field.
  for (const Case& c : cases) {
    EXPECT_EQ(def(goods, c.tag).fields, c.fields) << c.tag;
    EXPECT_EQ(def(goods, c.tag).options, c.options) << c.tag;
    EXPECT_EQ(def(goods, c.tag).source, "GOODS.CDX") << c.tag;
  }
  std::vector<std::string> names;
  goods.GetIndexNames(names);
  // These are the same five tags as in the cases above.
  EXPECT_EQ(names.size(), 5u);
}

TEST_F(DatasetTest, SelectingAnIndexThatDoesNotExistKeepsTheOrder) {
  goods.setOptions(toUseProductionIndex | toRecognizeTagExpressions);
  goods.setIndexName("NAMEU");
  goods.Open();
  EXPECT_EQ(codes(goods), "A001 B002 B002 C003 E005");  // Apple banana Blueberry Cherry elder
  // The failed selection must change neither the name nor the order, which the next two checks
  // prove separately.
  EXPECT_EQ(message([&] { goods.setIndexName("NOPE"); }), "Index does not exist. Index: NOPE");
  EXPECT_EQ(goods.IndexName(), "NAMEU");
  EXPECT_EQ(codes(goods, "NAME"), "Apple banana Blueberry Cherry elder");
  EXPECT_TRUE(goods.caseInsensitiveIndex());
  // Selecting by fields instead of by name leaves IndexName empty, yet the order comes from an
  // index whose two key fields can be read.
  goods.setIndexFieldNames("CODE;DAY");
  EXPECT_EQ(goods.IndexName(), "");
  EXPECT_EQ(goods.GetIndexFieldCount(), 2);
  EXPECT_EQ(goods.GetIndexField(1).FieldName(), "DAY");
  // Key fields count from 0, so with two of them index 2 is the first one out of range.
  EXPECT_THROW(goods.GetIndexField(2), EDatabaseError);
  // CODE is equal for banana and Blueberry, so DAY decides their order here.
  EXPECT_EQ(codes(goods, "NAME"), "Apple banana Blueberry Cherry elder");
}

TEST_F(DatasetTest, KeySearchesFindExactAndNearestKeys) {
  goods.setIndexName("GOODS");
  goods.Open();
  EXPECT_TRUE(goods.FindKey({std::string("C003")}));
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "Cherry");
  EXPECT_TRUE(goods.FindKey({std::string("B002")}));  // the first of two records with the key
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "banana");
  EXPECT_FALSE(goods.FindKey({std::string("D004")}));  // only on a deleted record
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "banana");  // not found: stays
  // FindKey wants the whole key: B00 is only the start of B002 and does not match.
  EXPECT_FALSE(goods.FindKey({std::string("B00")}));

  // FindNearest goes to the first key not below the value, so B lands on the first B002.
  goods.FindNearest({std::string("B")});
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "banana");
  goods.FindNearest({std::string("D")});  // D004 is deleted: the next record
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "E005");
  // F sorts after the last key, E005, so no record qualifies and the table stands at its end.
  goods.FindNearest({std::string("F")});
  EXPECT_TRUE(goods.Eof());

  // After SetKey, setValue fills the search key and not the record, so only fields of the current
  // index are accepted until GotoKey runs the search.
  goods.SetKey();
  goods.FieldByName("CODE").setValue(std::string("A001"));
  EXPECT_THROW(goods.FieldByName("NAME").setValue(std::string("x")), EDatabaseError);  // no key field
  EXPECT_TRUE(goods.GotoKey());
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "Apple");

  // a deleted record of a key that also has a live record moves on to that one
  goods.Edit();
  // Apple now shares the key D004 with the deleted record, which the search must pass over to
  // reach it.
  goods.FieldByName("CODE").setValue(std::string("D004"));
  goods.Post();
  EXPECT_TRUE(goods.FindKey({std::string("D004")}));
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "Apple");

  goods.setIndexName("QTY");  // a numeric key
  // The key is given as a double, matching the numeric tag; 7.25 belongs to C003.
  EXPECT_TRUE(goods.FindKey({7.25}));
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "C003");

  // SHORT is keyed on LEFT(NAME,3), so there is no field a value could be matched with, and the
  // search is refused even though App would be a fitting key.
  goods.setIndexName("SHORT");
  EXPECT_EQ(message([&] { goods.FindKey({std::string("App")}); }),
            "Cannot use array of Field values with Expression Indices");
}

TEST_F(DatasetTest, RangesShowOnlyTheirKeys) {
  goods.setIndexName("GOODS");
  goods.Open();
  // Equal bounds select every record with that one key, here both B002 records.
  goods.SetRange({std::string("B002")}, {std::string("B002")});
  EXPECT_EQ(codes(goods, "NAME"), "banana Blueberry");
  EXPECT_EQ(backwards(goods), "B002 B002");
  // The count ignores the range: it covers the five live records and the deleted D004, not the two
  // shown.
  EXPECT_EQ(goods.RecordCount(), 6);
  EXPECT_FALSE(goods.FindKey({std::string("A001")}));  // outside the range
  // The bounds need not exist as keys; B and D only mark where the range begins and ends.
  goods.SetRange({std::string("B")}, {std::string("D")});
  EXPECT_EQ(codes(goods), "B002 B002 C003");
  goods.Last();
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "C003");
  goods.CancelRange();
  EXPECT_EQ(codes(goods), "A001 B002 B002 C003 E005");

  goods.setIndexName("QTY");  // numeric bounds
  // The result follows QTY and not CODE. A001 has exactly 10.5, so the upper bound belongs to the
  // range.
  goods.SetRange({3.0}, {10.5});
  EXPECT_EQ(codes(goods), "B002 C003 A001");
  goods.setIndexName("GOODS");  // a new order ends the range
  EXPECT_FALSE(goods.rangeInForce());
}

TEST_F(DatasetTest, ADetailShowsTheLinesOfItsMaster) {
  goods.setIndexName("GOODS");
  TCB4Table lines;
  lines.setDatabaseName(db->DatabaseName());
  lines.setTableName("LINES");
  lines.setOptions(toUseProductionIndex | toRecognizeTagExpressions);
  lines.setIndexName("LINES");
  lines.setMasterSource(&goods);
  lines.setMasterFields("CODE");
  // The lines already follow goods, so making goods follow the lines would close a loop.
  EXPECT_EQ(message([&] { goods.setMasterSource(&lines); }), "Circular datalinks are not allowed");
  goods.Open();
  lines.Open();
  // Opening the detail is enough to place it on the master's current record; no move of the master
  // is needed first.
  EXPECT_EQ(codes(lines, "LINE"), "1 2");  // A001
  goods.Next();
  EXPECT_EQ(codes(lines, "AMT"), "6 8 9");  // B002
  // The master moves to another record with the same key, and the detail must still show all three
  // lines.
  goods.Next();  // B002 again
  EXPECT_EQ(codes(lines, "LINE"), "1 2 3");
  goods.Next();  // C003 has none
  EXPECT_TRUE(lines.IsEmpty());
  lines.Append();  // a new line carries the master's key
  EXPECT_EQ(lines.FieldByName("CODE").AsString(), "C003");
  lines.FieldByName("LINE").setValue(std::int64_t{1});
  lines.FieldByName("AMT").setValue(2.5);
  lines.Post();
  EXPECT_EQ(codes(lines, "AMT"), "2.5");
  goods.First();
  EXPECT_EQ(codes(lines, "LINE"), "1 2");
  // Without a master the detail shows the whole table: two lines of A001, three of B002 and the
  // one added for C003.
  lines.setMasterSource(nullptr);
  EXPECT_EQ(codes(lines), "A001 A001 B002 B002 B002 C003");
  // The table is closed before its file is read back, so the check looks at what was stored and
  // not at the dataset's own view.
  lines.Close();
  std::string got = cbt::dbfread(tmp, "LINES.dbf", "CODE,LINE,AMT");
  EXPECT_NE(got.find("'C003'|1|2.5"), std::string::npos) << got;
}

TEST_F(DatasetTest, FurtherIndexFilesJoinTheIndexesAndLeaveWithTheirTags) {
  {
    // The extra index is built with a separate engine instance, and its table is closed again
    // before the dataset opens the same files.
    Code4 cb;
    cb.logFile = tmp.path("c4err.log");
    Data4* d = d4open(&cb, tmp.path("GOODS").c_str());
    ASSERT_NE(d, nullptr);
    // The entry with null pointers ends the list for i4create.
    const TAG4INFO tags[] = {{"BYNAME", "NAME", nullptr, 0, r4descending}, {nullptr, nullptr, nullptr, 0, 0}};
    ASSERT_NE(i4create(d, tmp.path("EXTRA.cdx").c_str(), tags), nullptr);
    ASSERT_EQ(d4close(d), 0);
  }
  goods.IndexFiles().Add("EXTRA.cdx");  // no folder: beside the table
  EXPECT_EQ(def(goods, "BYNAME").source, "EXTRA.cdx");
  EXPECT_EQ(def(goods, "BYNAME").options, ixDescending);
  EXPECT_EQ(def(goods, "BYNAME").descFields, "NAME");
  goods.Open();
  goods.setIndexName("BYNAME");
  // Descending order of the bytes: lower-case letters sort above capitals, so elder and banana
  // come before Cherry.
  EXPECT_EQ(codes(goods, "NAME"), "elder banana Cherry Blueberry Apple");
  goods.IndexFiles().Delete(0);  // its tag was the order: back to record order
  EXPECT_EQ(goods.IndexName(), "");
  // Cherry stands before Blueberry only in record order, which tells this result from the CODE
  // order.
  EXPECT_EQ(codes(goods, "NAME"), "Apple banana Cherry Blueberry elder");
  EXPECT_THROW(goods.setIndexName("BYNAME"), EDatabaseError);
}
