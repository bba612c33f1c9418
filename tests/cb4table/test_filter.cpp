// Filters and searches by field values.
#include "fixture.h"

using namespace cb4;
using cbt::DatasetTest;

TEST_F(DatasetTest, AFilterShowsOnlyTheRecordsItAccepts) {
  goods.setIndexName("GOODS");
  goods.setFilter("QTY > 5");
  goods.Open();
  EXPECT_EQ(codes(goods), "A001 B002 B002 C003 E005");  // not yet filtered
  goods.Next();
  goods.setFiltered(true);  // always back to the first record
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "A001");
  EXPECT_EQ(codes(goods), "A001 C003 E005");
  goods.setFilter("QTY > 5 .AND. OK");
  EXPECT_EQ(codes(goods), "A001 E005");
  try {
    goods.setFilter("QTY >");
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Error in filter expression: QTY >", 0), 0u) << e.what();
  }
  EXPECT_EQ(codes(goods), "A001 B002 B002 C003 E005");  // the bad text left no filter

  goods.setFilter("");
  goods.OnFilterRecord = [](TCB4Table& t) { return t.FieldByName("NAME").AsString().size() > 5; };
  goods.setFiltered(false);
  goods.setFiltered(true);
  EXPECT_EQ(codes(goods, "NAME"), "banana Blueberry Cherry");
  EXPECT_THROW(
      {
        goods.OnFilterRecord = [](TCB4Table& t) { return !t.FieldByName("NOTE").AsString().empty(); };
        goods.First();
      },
      EDatabaseError);  // a memo cannot be read inside the handler
}

TEST_F(DatasetTest, LocateAndLookupFindRecordsByFieldValues) {
  goods.setOptions(toUseProductionIndex | toRecognizeTagExpressions);
  goods.setIndexName("GOODS");
  goods.Open();
  // no tag covers SMALL: a scan from the first record
  EXPECT_TRUE(goods.Locate("SMALL", {std::int64_t{12}}));
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "banana");
  // the current tag serves; a key and a second field
  EXPECT_TRUE(goods.Locate("CODE;DAY", {std::string("B002"), std::string("20240301")}));
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "Blueberry");
  // another tag serves: NAMEU for a case-insensitive search, partial key
  EXPECT_TRUE(goods.Locate("NAME", {std::string("BLUE")}, TCB4Table::loCaseInsensitive | TCB4Table::loPartialKey));
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "B002");
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "Blueberry");
  EXPECT_EQ(goods.IndexName(), "GOODS");  // the order is the dataset's own again
  goods.Next();
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "C003");
  EXPECT_FALSE(goods.Locate("NAME", {std::string("Blue")}));  // whole value, case as written
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "C003");  // not found: stays

  // the scan keeps to the range and the filter in force
  goods.SetRange({std::string("B002")}, {std::string("C003")});
  EXPECT_FALSE(goods.Locate("SMALL", {std::int64_t{7}}));  // A001 is outside
  goods.CancelRange();

  std::vector<Value> v = goods.Lookup("SMALL", {std::int64_t{7}}, "NAME;NOTE;QTY");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(std::get<std::string>(v[0]), "Apple");
  EXPECT_EQ(std::get<std::string>(v[1]), "first memo");
  EXPECT_EQ(std::get<double>(v[2]), 10.5);
  EXPECT_TRUE(isNull(goods.Lookup("SMALL", {std::int64_t{99}}, "NAME")[0]));
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "banana");  // lookups never move
}

TEST_F(DatasetTest, SearchConditionsQuoteValuesSafely) {
  goods.Open();
  std::vector<TField*> name{&goods.FieldByName("NAME")};
  struct Case {
    const char* value;
    const char* condition;
  } cases[] = {{"O'Hara", "NAME==PADR(\"O'Hara\",20)"},
               {"say \"hi\"", "NAME==PADR('say \"hi\"',20)"},
               {"a'b\"c", "NAME==PADR(\"a'b\"+'\"c',20)"},
               {"", "NAME==PADR('',20)"}};
  for (const Case& c : cases) EXPECT_EQ(goods.searchCondition(name, {std::string(c.value)}, 0), c.condition);
  // a value with both quotes still finds its record
  goods.Edit();
  goods.FieldByName("NAME").setValue(std::string("a'b\"c"));
  goods.Post();
  goods.First();
  goods.Next();
  EXPECT_TRUE(goods.Locate("NAME", {std::string("a'b\"c")}));
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "A001");
}

TEST_F(DatasetTest, DoubleByteTextsKeepTheirTrailBytes) {
  // Big5 "可" is A5 69: its trail byte is the letter "i"
  const std::string ke = "\xa5\x69";
  goods.Open();
  goods.Edit();
  goods.FieldByName("CODE").setValue(std::string("ABC") + ke + ke);  // 7 bytes into 6
  goods.FieldByName("NAME").setValue(ke + "x");
  goods.Post();
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "ABC" + ke);  // cut before the character, not inside
  goods.Next();
  EXPECT_TRUE(goods.Locate("NAME", {ke + "X"}, TCB4Table::loCaseInsensitive | TCB4Table::loPartialKey));
  EXPECT_EQ(goods.RecNo(), 1);
}
