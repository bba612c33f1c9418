// Field types and values, navigation and positions, editing, and memo streams.
#include "fixture.h"

using namespace cb4;
using cbt::DatasetTest;

// The declared width and decimals choose the type of a numeric field: QTY (8 wide, 2 decimals)
// becomes ftFloat, SMALL (3 wide, none) ftSmallint. A size is reported for the text and memo
// fields here, and 0 for the others.
TEST_F(DatasetTest, EveryXbaseTypeBecomesItsFieldType) {
  struct Case {
    const char* name;
    TFieldType type;
    int size;
  } cases[] = {{"CNT", ftInteger, 0},  {"WHEN", ftDateTime, 0}, {"CODE", ftString, 6}, {"QTY", ftFloat, 0},
               {"SMALL", ftSmallint, 0}, {"RATE", ftFloat, 0},  {"DAY", ftDate, 0},    {"OK", ftBoolean, 0},
               {"NOTE", ftMemo, 1},    {"DBL", ftFloat, 0},     {"CUR", ftCurrency, 0}};
  const auto& defs = goods.FieldDefs();  // the table alone, while closed
  // ASSERT stops the test here and in the loop, because the iterators dereferenced further down
  // must point at a definition.
  ASSERT_EQ(defs.size(), 12u);
  for (const Case& c : cases) {
    auto it = std::find_if(defs.begin(), defs.end(), [&](auto& d) { return d.name == c.name; });
    ASSERT_NE(it, defs.end()) << c.name;
    EXPECT_EQ(it->type, c.type) << c.name;
    EXPECT_EQ(it->size, c.size) << c.name;
  }
  // The precision is the number of decimals in the table's definition, 2 for QTY. The result of
  // find_if can be dereferenced because the loop above has already found QTY.
  EXPECT_EQ(std::find_if(defs.begin(), defs.end(), [](auto& d) { return d.name == "QTY"; })->precision, 2);
  // Reading the definitions must not leave the table open.
  EXPECT_FALSE(goods.Active());
}

TEST_F(DatasetTest, FieldValuesReadAsTheRecordHoldsThem) {
  // Without a tag, and with deleted records shown, record numbers lead straight to the fixture's
  // rows in file order.
  goods.setOptions(toUseProductionIndex | toShowDeletedRecords);
  goods.Open();
  goods.setRecNo(1);
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "A001");
  EXPECT_EQ(goods.FieldByName("QTY").AsFloat(), 10.5);
  EXPECT_EQ(goods.FieldByName("SMALL").AsInteger(), 7);
  EXPECT_EQ(goods.FieldByName("DAY").AsString(), "20240105");
  EXPECT_TRUE(goods.FieldByName("OK").AsBoolean());
  EXPECT_EQ(goods.FieldByName("NOTE").AsString(), "first memo");
  EXPECT_EQ(goods.FieldByName("CNT").AsInteger(), 3);
  EXPECT_EQ(goods.FieldByName("DBL").AsFloat(), 2.25);
  EXPECT_EQ(goods.FieldByName("CUR").AsFloat(), 12.3456);
  EXPECT_TRUE(goods.FieldByName("WHEN").IsNull());

  // The fixture stores a null for a negative count, so its -1 for this row never reaches the
  // table.
  goods.setRecNo(2);  // a null integer and an empty memo
  EXPECT_TRUE(goods.FieldByName("CNT").IsNull());
  EXPECT_TRUE(goods.FieldByName("NOTE").IsNull());

  goods.setRecNo(3);  // blank texts and dates are null; "?" is a present false
  EXPECT_TRUE(goods.FieldByName("SMALL").IsNull());
  EXPECT_TRUE(goods.FieldByName("DAY").IsNull());
  EXPECT_FALSE(goods.FieldByName("OK").IsNull());
  EXPECT_FALSE(goods.FieldByName("OK").AsBoolean());

  // The fixture copies the eight characters of the date straight into the record, which is how an
  // impossible day gets into the table. Such a day is not null: it counts as present and fails
  // only when it is read as a value.
  goods.setRecNo(6);  // 2024-02-30 is no date
  EXPECT_FALSE(goods.FieldByName("DAY").IsNull());
  EXPECT_EQ(cbt::message([&] { goods.FieldByName("DAY").AsString(); }), "Invalid value for field 'DAY'");
  goods.Close();
  // The flag is added to the options already set, so the rest of the view stays the same and only
  // the reading of the bad date changes from an error to null.
  goods.setOptions(goods.Options() | toInvalidDatesAsNull);
  goods.Open();
  goods.setRecNo(6);
  EXPECT_TRUE(goods.FieldByName("DAY").IsNull());
}

TEST_F(DatasetTest, ValuesWrittenAreStoredInTheTablesOwnForm) {
  goods.Open();
  goods.Append();
  // a new record: every nullable machine-form field starts null
  EXPECT_TRUE(goods.FieldByName("CNT").IsNull());
  EXPECT_TRUE(goods.FieldByName("WHEN").IsNull());
  goods.FieldByName("CODE").setValue(std::string("F006"));
  goods.FieldByName("NAME").setValue(std::string("Fig"));
  goods.FieldByName("QTY").setValue(3.5);
  goods.FieldByName("SMALL").setValue(std::int64_t{7});
  goods.FieldByName("DAY").setValue(std::string("20261219"));
  goods.FieldByName("OK").setValue(false);
  goods.FieldByName("CNT").setValue(std::int64_t{-42});
  goods.FieldByName("CUR").setValue(1.25);
  // The number counts days from 1899-12-30: 2025-01-01 is 45658, and 352 days later is 46010; the
  // fraction .5 is noon.
  goods.FieldByName("WHEN").setValue(46010.5);  // 2025-12-19 12:00
  // With two decimals the value needs nine characters ("123456.79") and QTY has eight. The refusal
  // leaves the earlier 3.5 in place, as the stored bytes show after Post.
  EXPECT_THROW(goods.FieldByName("QTY").setValue(123456.789), EDatabaseError);  // wider than the field
  // a machine-form field that takes no null refuses an empty value
  EXPECT_EQ(cbt::message([&] { goods.FieldByName("CUR").Clear(); }), "Invalid value for field 'CUR'");
  goods.Post();
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "F006");
  // Six records from the fixture, the deleted one among them, plus the new one.
  EXPECT_EQ(goods.RecordCount(), 7);
  const char* rec = d4record(goods.Handle());
  Field4* qty = d4field(goods.Handle(), "QTY");
  // The field's address less the record's start is its offset in the record. Fields lie side by
  // side with no terminator, so the length, QTY's width of 8, has to be given.
  EXPECT_EQ(std::string(rec + (f4ptr(qty) - d4record(goods.Handle())), 8), "    3.50");
  Field4* small = d4field(goods.Handle(), "SMALL");
  EXPECT_EQ(std::string(rec + (f4ptr(small) - d4record(goods.Handle())), 3), "  7");
  // The table is closed before another program reads it, so the next check sees what is in the
  // file and not what this engine holds in memory.
  goods.Close();

  std::string got = cbt::dbfread(tmp, "GOODS.dbf", "CODE,QTY,SMALL,DAY,OK,CNT,CUR,WHEN");
  EXPECT_NE(got.find("'F006'|3.5|7|datetime.date(2026, 12, 19)|False|-42|Decimal('1.25')|"
                     "datetime.datetime(2025, 12, 19, 12, 0)"),
            std::string::npos)
      << got;
}

// In the order of the tag, equal codes follow their record numbers (2, then 4), and D004 is passed
// over in both directions.
TEST_F(DatasetTest, NavigationFollowsTheTagAndSkipsDeletedRecords) {
  goods.setIndexName("GOODS");
  goods.Open();
  EXPECT_EQ(codes(goods), "A001 B002 B002 C003 E005");
  EXPECT_EQ(backwards(goods), "E005 C003 B002 B002 A001");
  EXPECT_EQ(goods.RecordCount(), 6);  // the file's count, the deleted record included

  goods.First();
  EXPECT_TRUE(goods.Bof());
  // From A001 the three steps pass both B002 records and end on C003.
  EXPECT_EQ(goods.MoveBy(3), 3);
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "C003");
  EXPECT_EQ(goods.RecNo(), 3);  // the physical record number in any order
  // The first step skips the deleted D004 and reaches E005; the second finds nothing further and
  // sets Eof.
  goods.Next();
  goods.Next();
  EXPECT_TRUE(goods.Eof());
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "E005");  // stays on the last record

  goods.setRecNo(1);  // ignored under a tag
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "E005");

  goods.setIndexName("");  // record order: setting the number goes there
  goods.setRecNo(4);
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "Blueberry");
  // Zero is no record number, so the request is dropped and the position stays at record 4.
  goods.setRecNo(0);
  EXPECT_EQ(goods.RecNo(), 4);

  goods.Close();
  goods.setOptions(toUseProductionIndex | toShowDeletedRecords);
  goods.Open();
  EXPECT_EQ(codes(goods), "A001 B002 C003 B002 D004 E005");
}

TEST_F(DatasetTest, UnderSequenceIndexRecordNumbersArePositionsInTheOrder) {
  goods.setOptions(toUseProductionIndex | toSequenceIndex);
  goods.setIndexName("GOODS");
  goods.Open();
  // six keys (the deleted record's too) at 0, 1/5 ... 1 of the tag; number = position x 6, rounded
  std::string got;
  for (goods.First(); !goods.Eof(); goods.Next()) got += std::to_string(goods.RecNo()) + " ";
  EXPECT_EQ(got, "0 1 2 4 6 ");
  EXPECT_TRUE(goods.IsSequenced());
  // 4/6 is 0.667, nearer to C003 at 0.6 than to the deleted D004 at 0.8.
  goods.setRecNo(4);  // position 4/6 of the order: between the keys at 3/5 and 4/5
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "C003");
  // in a range the positions count from its first key (at 1/5) over its length (2/5)
  goods.SetRange({std::string("B002")}, {std::string("C003")});
  got.clear();
  // The range holds keys at 0.2, 0.4 and 0.6. Less the start and over the length 0.4 they become
  // 0, 0.5 and 1, and times 6 they give 0, 3 and 6.
  for (goods.First(); !goods.Eof(); goods.Next()) got += std::to_string(goods.RecNo()) + " ";
  EXPECT_EQ(got, "0 3 6 ");
}

TEST_F(DatasetTest, BookmarksOfDeletedRecordsAreNotValid) {
  goods.Open();
  goods.setRecNo(3);
  auto b3 = goods.GetBookmark();
  goods.setRecNo(2);
  auto b2 = goods.GetBookmark();
  EXPECT_TRUE(goods.BookmarkValid(b3));
  // A plain record number serves as a bookmark here, which lets the test ask for records it never
  // visited.
  EXPECT_FALSE(goods.BookmarkValid(5));   // deleted
  EXPECT_FALSE(goods.BookmarkValid(99));  // beyond the file
  EXPECT_EQ(goods.CompareBookmarks(b2, b3), -1);
  EXPECT_EQ(goods.CompareBookmarks(b3, b3), 0);
  TCB4Table same, lines;
  same.setDatabaseName(db->DatabaseName());
  same.setTableName("goods");  // found whatever the letter case
  same.Open();
  same.GotoBookmark(b3);
  // goods stands on record 2 at this point, so finding C003 proves that it took over the position
  // of the other table object.
  goods.GotoCurrent(same);
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "C003");
  lines.setDatabaseName(db->DatabaseName());
  lines.setTableName("LINES");
  lines.Open();
  EXPECT_EQ(cbt::message([&] { goods.GotoCurrent(lines); }), "Source and destination tables are incompatible");
  same.Close();
  // No tag is set, so the next record is number 4, the second B002.
  goods.Delete();  // the next record takes its place
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "B002");
  // The same bookmark was valid before the deletion: validity is judged at the time of the call,
  // so a kept bookmark must be checked again before use.
  EXPECT_FALSE(goods.BookmarkValid(b3));
}

TEST_F(DatasetTest, AnEmptyTableStandsAtBothEnds) {
  Code4 cb;
  cb.logFile = tmp.path("c4err.log");
  const FIELD4INFO f[] = {{"CODE", 'C', 4, 0, 0}, {nullptr, 0, 0, 0, 0}};
  // The table is made without tags by a separate engine instance, and closed before the dataset
  // opens it.
  ASSERT_EQ(d4close(d4create(&cb, tmp.path("EMPTY").c_str(), f, nullptr)), 0);
  TCB4Table t;
  t.setDatabaseName(db->DatabaseName());
  t.setTableName("EMPTY");
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Bof());
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_TRUE(t.FieldByName("CODE").IsNull());
  EXPECT_THROW(t.FieldByName("CODE").setValue(std::string("X")), EDatabaseError);  // not editing
  t.Edit();  // on an empty table an edit appends
  EXPECT_EQ(t.State(), dsInsert);
  t.FieldByName("CODE").setValue(std::string("X1"));
  t.Post();
  EXPECT_EQ(codes(t), "X1");
}

// Cancel has two cases: after Edit the record gets its old values back, and after Append the new
// record is dropped and the cursor returns to where it was, with the file's count unchanged.
TEST_F(DatasetTest, CancelDropsTheChangesAndPostKeepsThem) {
  goods.setIndexName("GOODS");
  goods.Open();
  goods.Edit();
  goods.FieldByName("NAME").setValue(std::string("Changed"));
  EXPECT_TRUE(goods.Modified());
  goods.Cancel();
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "Apple");
  goods.Append();
  goods.FieldByName("CODE").setValue(std::string("A000"));
  goods.Cancel();
  EXPECT_EQ(goods.FieldByName("CODE").AsString(), "A001");
  EXPECT_EQ(goods.RecordCount(), 6);

  goods.Edit();
  // CODE is the key of the active tag, so this edit changes the record's place in the order. After
  // Post the cursor is still on the same record, as its name "Apple" shows.
  goods.FieldByName("CODE").setValue(std::string("Z999"));  // moves to the end of the order
  goods.Post();
  EXPECT_EQ(goods.FieldByName("NAME").AsString(), "Apple");
  EXPECT_EQ(codes(goods), "B002 B002 C003 E005 Z999");
  goods.Close();
  goods.setReadOnly(true);
  goods.Open();
  EXPECT_THROW(goods.Edit(), EDatabaseError);
}

TEST_F(DatasetTest, AFileMarkedReadOnlyRefusesEdits) {
  // The permission is taken away before goods is opened. The dataset itself is not set to
  // read-only, so the refusal comes from the file.
  chmod(tmp.path("GOODS.dbf").c_str(), 0444);
  goods.Open();
  EXPECT_FALSE(goods.CanModify());
  EXPECT_THROW(goods.Edit(), EDatabaseError);
}

TEST_F(DatasetTest, MemoStreamsReadOnDemandAndWriteAtPost) {
  goods.Open();
  goods.setRecNo(1);
  {
    auto s = goods.CreateBlobStream(goods.FieldByName("NOTE"), bmRead);
    EXPECT_EQ(s->Size(), 10);
    // Six zeroed bytes leave a terminator after the text. From offset 6 of the ten characters only
    // four remain, so Read returns 4 although 5 were asked for.
    char buf[6] = {};
    s->Seek(6, TCB4BlobStream::soBeginning);
    EXPECT_EQ(s->Read(buf, 5), 4);
    EXPECT_STREQ(buf, "memo");
    EXPECT_THROW(goods.CreateBlobStream(goods.FieldByName("NOTE"), bmWrite), EDatabaseError);  // browsing
  }
  goods.Edit();
  {
    // The stream is gone at the end of this block, before Cancel decides what becomes of its text.
    auto s = goods.CreateBlobStream(goods.FieldByName("NOTE"), bmReadWrite);
    s->Seek(0, TCB4BlobStream::soEnd);
    s->Write(" and more", 9);
  }
  goods.Cancel();  // nothing reaches the memo file
  EXPECT_EQ(goods.FieldByName("NOTE").AsString(), "first memo");

  goods.setRecNo(2);
  goods.Edit();
  {
    auto s = goods.CreateBlobStream(goods.FieldByName("NOTE"), bmWrite);
    EXPECT_EQ(s->Size(), 0);
    s->Seek(10, TCB4BlobStream::soBeginning);
    s->Write("hello", 5);  // beyond the end: 10 bytes of filler first
    // The size counts the gap: 10 bytes of filler and 5 written. The filler is blanks, as the
    // value after Post shows.
    EXPECT_EQ(s->Size(), 15);
  }
  goods.Post();
  EXPECT_EQ(goods.FieldByName("NOTE").AsString(), "          hello");

  goods.Append();
  goods.FieldByName("CODE").setValue(std::string("G007"));
  EXPECT_EQ(goods.CreateBlobStream(goods.FieldByName("NOTE"), bmRead)->Size(), 0);
  goods.FieldByName("NOTE").setAsString("a new line\r\nand a second");
  goods.Post();
  goods.SetKey();  // in the key state a memo reads nothing
  // The current record, G007, has a memo by now, so the size 0 comes from the key state and not
  // from an empty field.
  EXPECT_EQ(goods.CreateBlobStream(goods.FieldByName("NOTE"), bmRead)->Size(), 0);
  goods.Cancel();
  goods.Close();
  std::string got = cbt::dbfread(tmp, "GOODS.dbf", "CODE,NOTE");
  // The reader prints in file order, so one search covers two neighbouring records: the first memo
  // untouched by the cancelled write, and the second with its filler.
  EXPECT_NE(got.find("'A001'|'first memo'\n'B002'|'          hello'\n"), std::string::npos) << got;
  // The reader prints each value in Python's quoted form, where the line break appears as the four
  // characters \r\n; hence the doubled backslashes.
  EXPECT_NE(got.find("'G007'|'a new line\\r\\nand a second'"), std::string::npos) << got;
}
