// The header-and-lines sheet driven by keys on the headless screen, over MIO_MAST made with the
// system's own definition in a fresh folder: documents longer than a page, scrolling and paging,
// lines added by tabbing past the last one, lines deleted with Ctrl+U, browsing from document to
// document, deleting a whole document under the table lock, and the messages of an empty sheet.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "P0glob.h"
#include "P0msg.h"
#include "dbase.h"
#include "lines_doc.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"

namespace {

using term::KeyCode;

// One stored movement line: MIO_NO, SEQ_NO, MAT_NO, AMOU.
struct Row {
  std::string no, seq, mat;
  int amou;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Row& r) {
  return o << r.no << "/" << r.seq << "/" << r.mat << "/" << r.amou;
}

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// What the screen showed at one F12 (the probe), with the sheet's position.
struct Shot {
  std::vector<std::string> rows;  // the screen rows, UTF-8
  int topLin, curFid, lastLin, curMode;
  // Line row r of the sheet (grid row 2 + r, columns 0-28, left of the scroll bar) as
  // "01 P201 1", blanks squeezed. The 60-column grid stands at column 20 of the screen.
  std::string line(int r) const {
    std::string out;
    for (char c : rows[std::size_t(1 + 2 + r)].substr(20, 29)) {
      if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
      out += c;
    }
    return trim(out);
  }
  bool shows(const std::string& utf8) const {
    for (const auto& r : rows)
      if (r.find(utf8) != std::string::npos) return true;
    return false;
  }
  const std::string& status() const { return rows.back(); }
};

class Sheet : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/win_shet_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    qmt::Ui ui;
    ui.box = [this](const qmt::Box& b) {
      boxes.push_back(cp::toUtf8(b.text));
      if (b.buttons == qmt::Buttons::ok) return int(qmt::IDOK);
      if (answers.empty()) return int(qmt::IDNO);
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    ui.key = [](int) { return 27; };  // a lock wait ends at once, as Esc ends it
    ui.status = [](const std::string&) {};
    qmt::setUi(ui);
    d0init(cb);
    CodGeni ctx;
    ctx.assignCb(&cb);
    ASSERT_EQ(chk_mio(0, &ctx), 0);
  }
  void TearDown() override {
    code4close(&cb);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  // Appends movement lines of kind io+way: document no, lines mats (quantities 1, 2 …).
  void seed(const char* io, const char* no, const std::vector<std::string>& mats, const char* cus = "C001") {
    Data4* d = d4open(&cb, "MIO_MAST");
    ASSERT_NE(d, nullptr);
    for (std::size_t i = 0; i < mats.size(); ++i) {
      char seq[3];
      std::snprintf(seq, sizeof seq, "%02d", int(i + 1));
      d4appendStart(d, 0);
      d4blank(d);
      f4assign(d4field(d, "IO_C"), std::string(1, io[0]).c_str());
      f4assign(d4field(d, "WAY_C"), std::string(1, io[1]).c_str());
      f4assign(d4field(d, "MIO_NO"), no);
      f4assign(d4field(d, "SEQ_NO"), seq);
      f4assign(d4field(d, "CUS_NO"), cus);
      f4assign(d4field(d, "MAT_NO"), mats[i].c_str());
      f4assignDouble(d4field(d, "AMOU"), double(i + 1));
      d4append(d);
    }
    d4close(d);
  }
  // Three documents of kind "1A" (2, 10 and 5 lines) between records of other kinds.
  void seedThree() {
    seed("0X", "00000000", {"X1"});
    seed("1A", "00000001", {"P11", "P12"});
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i) ten.push_back("P2" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    seed("1A", "00000002", ten, "C002");
    seed("1A", "00000003", {"P31", "P32", "P33", "P34", "P35"}, "C003");
    seed("2A", "00000009", {"Y1"});
  }

  // The live lines of a document in tag order, read by another engine instance.
  std::vector<Row> stored(const char* no) {
    Code4 other;
    code4init(&other);
    other.logFile = "";
    std::vector<Row> out;
    Data4* d = d4open(&other, "MIO_MAST");
    if (!d) return out;
    d4tagSelect(d, d4tag(d, "MIO_MAST"));
    for (int rc = d4seek(d, (std::string("1A") + no).c_str()); rc == 0 && !d4eof(d); d4skip(d, 1)) {
      std::string key = std::string(f4str(d4field(d, "IO_C"))) + f4str(d4field(d, "WAY_C")) +
                        f4str(d4field(d, "MIO_NO"));
      if (key != std::string("1A") + no) break;
      out.push_back({no, f4str(d4field(d, "SEQ_NO")), trim(f4str(d4field(d, "MAT_NO"))),
                     int(f4double(d4field(d, "AMOU")))});
    }
    code4initUndo(&other);
    return out;
  }

  // Runs the sheet on the keys pushed so far (F12 takes a shot); the input ends the loop.
  void run(LinesDoc& doc) { doc.DoModal(); }
  void open(LinesDoc& doc) {
    ASSERT_EQ(doc.Create1(), 0);
    doc.addCmd(LinesDoc::kProbe, term::fkey(12), "probe", {}, false).inKeyBar = false;
    doc.addCmd(LinesDoc::kProbe + 1, term::fkey(11), "other", {}, false).inKeyBar = false;
    doc.onTest = [this, &doc](int id) {
      if (id != LinesDoc::kProbe) {
        if (onOther) onOther();
        return;
      }
      Shot s;
      std::string all = term_.screen().text();
      for (std::size_t a = 0, b; (b = all.find('\n', a)) != std::string::npos; a = b + 1)
        s.rows.push_back(all.substr(a, b - a));
      s.topLin = doc.topLin;
      s.curFid = doc.curFid;
      s.lastLin = doc.lastLin;
      s.curMode = doc.curMode;
      shots.push_back(s);
    };
  }
  void key(KeyCode c, unsigned mods = 0) { term_.push(term::key(c, mods)); }
  void letter(const char* t) { term_.push(term::chr(t)); }
  void ctrl(char c) { term_.push(term::ctrl(c)); }
  void type(const char* t) { term_.type(t); }
  void shot() { term_.push(term::fkey(12)); }
  void tabs(int n) {
    for (int i = 0; i < n; ++i) key(KeyCode::Tab);
  }
  bool boxed(const char* utf8) const {
    for (const auto& b : boxes)
      if (b == std::string(utf8) + "\n") return true;
    return false;
  }

  Code4 cb;
  term::Headless term_{100, 30};
  term::App app_{term_};
  std::vector<Shot> shots;
  std::function<void()> onOther;  // F11
  std::vector<std::string> boxes;  // the texts of the boxes shown, UTF-8
  std::deque<int> answers;         // the answers to the questions, in order (else No)
  std::string dir_;
  std::filesystem::path old_;
};

// Field indexes of the test sheet: 3 header fields, then 3 per line.
int matOf(int line) { return LinesDoc::kHead + line * LinesDoc::kCols + LinesDoc::kMat; }
int amouOf(int line) { return LinesDoc::kHead + line * LinesDoc::kCols + LinesDoc::kAmou; }

TEST_F(Sheet, PagesThroughALongDocumentAndOnToTheNeighbours) {
  seedThree();
  LinesDoc doc(&cb);
  open(doc);
  shot();           // 0: the last document
  letter("u");      // the document before: 10 lines, the first page
  shot();           // 1
  letter("c");      // the next page of its lines
  shot();           // 2
  letter("c");      // its last lines, the rows below them empty
  shot();           // 3
  letter("c");      // the last line is on the screen: the next document
  shot();           // 4
  letter("b");      // the first page is on the screen: the document before
  shot();           // 5
  run(doc);
  ASSERT_EQ(shots.size(), 6u);
  EXPECT_TRUE(shots[0].shows("00000003"));
  EXPECT_EQ(shots[0].line(0), "01 P31 1");
  EXPECT_TRUE(shots[0].status().find("備妥") != std::string::npos) << shots[0].status();
  const std::string& keys = shots[0].rows[shots[0].rows.size() - 2];  // the key bar of browse mode
  for (const char* k : {"Esc脫離", "A新增", "M修改", "D刪除", "U上筆", "N下筆", "B上頁", "C下頁"})
    EXPECT_NE(keys.find(k), std::string::npos) << k << " in " << keys;
  const char* pages[][4] = {
      {"01 P201 1", "02 P202 2", "03 P203 3", "04 P204 4"},
      {"05 P205 5", "06 P206 6", "07 P207 7", "08 P208 8"},
      {"09 P209 9", "10 P210 10", "0", "0"},
  };
  for (int p = 0; p < 3; ++p) {
    EXPECT_TRUE(shots[std::size_t(1 + p)].shows("00000002")) << p;
    for (int r = 0; r < 4; ++r) EXPECT_EQ(shots[std::size_t(1 + p)].line(r), pages[p][r]) << p << "/" << r;
  }
  EXPECT_EQ(shots[3].topLin, 9);
  EXPECT_TRUE(shots[4].shows("00000003"));
  EXPECT_EQ(shots[4].line(0), "01 P31 1");
  EXPECT_TRUE(shots[5].shows("00000002"));
  EXPECT_EQ(shots[5].line(0), "01 P201 1");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Sheet, TheLinesScrollWithTheFocusInModifyMode) {
  seedThree();
  LinesDoc doc(&cb);
  open(doc);
  letter("u");  // the 10-line document
  letter("m");  // modify: the customer field
  tabs(1);      // the product line and the line number are locked: the product of line 1
  shot();       // 0
  tabs(7);      // through the page to the quantity of its last row
  shot();       // 1
  tabs(1);      // past the last tab stop of the page: the block scrolls one line
  shot();       // 2
  key(KeyCode::PgDn);  // a page on: the current line moves 4 lines
  shot();              // 3
  key(KeyCode::PgDn);  // only one line is left in use
  shot();              // 4
  key(KeyCode::PgDn);  // on the last line in use: nothing
  shot();              // 5
  key(KeyCode::PgUp);  // a page back
  shot();              // 6
  key(KeyCode::Up);    // from the first tab stop of the first row: one line up, its quantity
  shot();              // 7
  key(KeyCode::Down);  // and back
  key(KeyCode::Down);
  shot();              // 8
  // The scroll bar (grid column 29 of rows 2-5; the grid stands at screen row 1, column 20):
  // its down arrow moves one line, the field of the same column below.
  term_.push(term::mouse(1 + 5, 20 + 29));
  shot();              // 9
  term_.push(term::mouse(1 + 2, 20 + 29));  // and its up arrow one line up
  shot();              // 10
  run(doc);
  ASSERT_EQ(shots.size(), 11u);
  EXPECT_EQ(shots[9].curFid, amouOf(6));
  EXPECT_EQ(shots[10].curFid, amouOf(5));
  EXPECT_EQ(shots[10].topLin, 5);
  EXPECT_EQ(shots[0].curFid, matOf(0));
  EXPECT_EQ(shots[0].curMode, 3);
  EXPECT_TRUE(shots[0].status().find("修改") != std::string::npos);
  EXPECT_TRUE(shots[0].shows("刪列"));  // Ctrl+U in the key bar
  EXPECT_EQ(shots[1].curFid, amouOf(3));
  EXPECT_EQ(shots[1].topLin, 1);
  EXPECT_EQ(shots[2].curFid, matOf(4));
  EXPECT_EQ(shots[2].topLin, 2);
  EXPECT_EQ(shots[2].line(0), "02 P202 2");
  EXPECT_EQ(shots[2].line(3), "05 P205 5");
  EXPECT_EQ(shots[3].curFid, matOf(8));
  EXPECT_EQ(shots[3].topLin, 6);
  EXPECT_EQ(shots[3].line(3), "09 P209 9");
  EXPECT_EQ(shots[4].curFid, matOf(9));
  EXPECT_EQ(shots[4].topLin, 7);
  EXPECT_EQ(shots[4].line(3), "10 P210 10");
  EXPECT_EQ(shots[5].curFid, matOf(9));
  EXPECT_EQ(shots[5].topLin, 7);
  EXPECT_EQ(shots[6].curFid, matOf(5));
  EXPECT_EQ(shots[6].topLin, 6);
  EXPECT_EQ(shots[6].line(0), "06 P206 6");
  EXPECT_EQ(shots[7].curFid, amouOf(4));
  EXPECT_EQ(shots[7].topLin, 5);
  EXPECT_EQ(shots[7].line(0), "05 P205 5");
  EXPECT_EQ(shots[8].curFid, amouOf(5));  // Down follows the tab order, field by field
  EXPECT_EQ(shots[8].topLin, 5);
  for (const Shot& s : shots) EXPECT_EQ(s.lastLin, 9);
}

// Called through the frame's own type, the field operations are the sheet's: with the lines
// scrolled, the focused row's control shows line 4, and a field of line 4 is found on it.
TEST_F(Sheet, TheFrameBaseReachesTheSheetsFieldOperations) {
  seedThree();
  LinesDoc doc(&cb);
  open(doc);
  int field = -1, shown = -1;
  bool enabledAfter = true;
  onOther = [&] {
    WinFram& base = doc;
    field = doc.curFid;
    shown = base.getScr_t(doc.focus());
    base.chgAttrib(doc.curFid, 'L');  // locks the control of the row showing it
    enabledAfter = doc.focus()->enabled;
  };
  letter("u");  // the 10-line document
  letter("m");
  tabs(9);  // the product of line 4: the block has scrolled one line
  term_.push(term::fkey(11));
  run(doc);
  EXPECT_EQ(field, matOf(4));
  EXPECT_EQ(shown, matOf(4));
  EXPECT_FALSE(enabledAfter);
}

TEST_F(Sheet, TabbingPastTheLastLineAddsLinesAndTheSaveKeepsThem) {
  seedThree();
  LinesDoc doc(&cb);
  open(doc);
  letter("a");  // add: the number
  type("00000005");
  tabs(1);
  type("C005");
  tabs(1);  // the product of line 1
  const char* mats[] = {"Q1", "Q2", "Q3", "Q4", "Q5", "Q6"};
  for (int i = 0; i < 6; ++i) {
    type(mats[i]);
    tabs(1);
    type(std::to_string(i + 1).c_str());
    if (i == 4) shot();  // 0: on the quantity of the fifth line
    if (i < 5) tabs(1);  // past the fourth row the block scrolls and a line is added
  }
  shot();    // 1
  ctrl('w');
  shot();    // 2: saved, add mode again with an empty sheet
  run(doc);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0].curFid, amouOf(4));
  EXPECT_EQ(shots[0].topLin, 2);
  EXPECT_EQ(shots[0].lastLin, 4);
  EXPECT_EQ(shots[0].line(0), "Q2 2");
  EXPECT_EQ(shots[0].line(3), "Q5 5");
  EXPECT_EQ(shots[1].curFid, amouOf(5));
  EXPECT_EQ(shots[1].topLin, 3);
  EXPECT_EQ(shots[1].line(3), "Q6 6");
  EXPECT_EQ(shots[2].curMode, 1);
  EXPECT_EQ(shots[2].topLin, 1);
  EXPECT_EQ(shots[2].line(0), "0");
  EXPECT_TRUE(shots[2].status().find("新增") != std::string::npos);
  std::vector<Row> want;
  for (int i = 0; i < 6; ++i)
    want.push_back({"00000005", "0" + std::to_string(i + 1), mats[i], i + 1});
  EXPECT_EQ(stored("00000005"), want);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Sheet, DeletingLines2And3OfFiveKeepsTheOthersInOrder) {
  seedThree();
  LinesDoc doc(&cb);
  open(doc);  // document 3, five lines
  letter("m");
  tabs(3);    // the product of line 2
  ctrl('u');
  shot();     // 0: former lines 3-5 moved up
  ctrl('u');
  shot();     // 1
  ctrl('w');
  shot();     // 2: stored and shown again, browse mode
  run(doc);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0].line(0), "01 P31 1");
  EXPECT_EQ(shots[0].line(1), "03 P33 3");
  EXPECT_EQ(shots[0].line(3), "05 P35 5");
  EXPECT_EQ(shots[0].lastLin, 3);
  EXPECT_EQ(shots[0].curFid, matOf(1));
  EXPECT_EQ(shots[1].line(1), "04 P34 4");
  EXPECT_EQ(shots[1].line(2), "05 P35 5");
  EXPECT_EQ(shots[1].line(3), "0");
  EXPECT_EQ(shots[1].lastLin, 2);
  std::vector<Row> want = {{"00000003", "01", "P31", 1}, {"00000003", "02", "P34", 4}, {"00000003", "03", "P35", 5}};
  EXPECT_EQ(stored("00000003"), want);
  EXPECT_EQ(shots[2].curMode, 0);
  EXPECT_EQ(shots[2].line(1), "02 P34 4");
  EXPECT_EQ(shots[2].line(3), "0");
  EXPECT_EQ(stored("00000002").size(), 10u);  // the neighbours untouched
}

TEST_F(Sheet, DeletingTheLastLineOrTheOnlyLine) {
  seed("1A", "00000001", {"P11"});
  seed("1A", "00000002", {"P21", "P22"});
  LinesDoc doc(&cb);
  open(doc);
  letter("m");
  tabs(3);    // the product of the last line
  ctrl('u');  // the last line is cleared, the cursor goes up a line
  shot();     // 0
  ctrl('u');  // the only line left: nothing
  shot();     // 1
  run(doc);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].line(0), "01 P21 1");
  EXPECT_EQ(shots[0].line(1), "0");
  EXPECT_EQ(shots[0].lastLin, 0);
  EXPECT_EQ(shots[0].curFid, matOf(0));
  EXPECT_EQ(shots[1].line(0), "01 P21 1");
  EXPECT_EQ(shots[1].lastLin, 0);
}

TEST_F(Sheet, ModifyStartsAfterTheKeysInTheFirstRowAndEscRestoresTheDocument) {
  seedThree();
  LinesDoc doc(&cb);
  open(doc);
  doc.keyEnd = 2;  // the first field after the keys is the line number: a line column, locked
  letter("u");
  letter("c");  // line 5 (index 4) in the first row
  letter("m");  // starts in that column of line index 4; locked, so its product
  shot();       // 0
  type("ZZ");
  answers = {qmt::IDNO, qmt::IDYES};
  key(KeyCode::Esc);  // No: the mode and the typed text stay
  shot();             // 1
  key(KeyCode::Esc);  // Yes: the document as stored, from its first line
  shot();             // 2
  run(doc);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0].topLin, 5);
  EXPECT_EQ(shots[0].curFid, matOf(4));
  EXPECT_EQ(shots[1].curMode, 3);
  EXPECT_EQ(shots[1].line(0), "05 ZZ 5");
  EXPECT_EQ(shots[2].curMode, 0);
  EXPECT_EQ(shots[2].topLin, 1);
  EXPECT_EQ(shots[2].line(0), "01 P201 1");
  EXPECT_EQ(stored("00000002")[4], (Row{"00000002", "05", "P205", 5}));
  std::vector<std::string> want = {"是否確定脫離?\n", "是否確定脫離?\n"};
  EXPECT_EQ(boxes, want);
}

TEST_F(Sheet, BrowsesToThePreviousAndNextDocument) {
  seedThree();
  LinesDoc doc(&cb);
  open(doc);
  letter("n");  // on the last document: the end, it stays
  shot();       // 0
  letter("u");
  shot();       // 1
  letter("u");
  shot();       // 2
  letter("u");  // on the first document: the beginning, the first again
  shot();       // 3
  letter("n");
  shot();       // 4
  letter("t");
  shot();       // 5
  letter("h");
  shot();       // 6
  run(doc);
  ASSERT_EQ(shots.size(), 7u);
  const char* nos[] = {"00000003", "00000002", "00000001", "00000001", "00000002", "00000003", "00000001"};
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(shots[std::size_t(i)].shows(nos[i])) << i;
  EXPECT_EQ(shots[1].line(0), "01 P201 1");
  EXPECT_EQ(shots[2].line(1), "02 P12 2");
  EXPECT_EQ(shots[5].line(0), "01 P31 1");
  std::vector<std::string> want = {"檔案結尾!\n", "檔案開頭!\n"};
  EXPECT_EQ(boxes, want);
}

// Another workstation holding the whole table locked: a second engine instance (the locks
// belong to each open file, so they exclude each other within one process as well).
class LockHolder {
 public:
  explicit LockHolder(const char* name) {
    code4init(&other_);
    other_.logFile = "";
    Data4* d = d4open(&other_, name);
    locked_ = d != nullptr && d4lockAll(d) == 0;
  }
  ~LockHolder() { code4initUndo(&other_); }
  bool locked() const { return locked_; }
  void release() { code4unlock(&other_); }

 private:
  Code4 other_;
  bool locked_ = false;
};

TEST_F(Sheet, DeletesAWholeDocumentUnderTheTableLock) {
  seedThree();
  LinesDoc doc(&cb);
  open(doc);  // document 3
  LockHolder holder("MIO_MAST");
  ASSERT_TRUE(holder.locked());
  std::vector<std::vector<Row>> seen;  // document 3 as stored at each shot
  onOther = [&] { holder.release(); };
  answers = {qmt::IDNO, qmt::IDYES, qmt::IDYES};  // the three questions
  letter("d");  // answered No: nothing
  letter("d");  // Yes, but the lock is held: the wait ends (Esc) and nothing is deleted
  shot();       // 0
  term_.push(term::fkey(11));  // the other workstation lets go
  letter("d");
  shot();       // 1: deleted, the document before it is shown
  auto take = doc.onTest;
  doc.onTest = [&](int id) {
    take(id);
    if (id == LinesDoc::kProbe) seen.push_back(stored("00000003"));
  };
  run(doc);
  ASSERT_EQ(shots.size(), 2u);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].size(), 5u);
  EXPECT_TRUE(shots[0].shows("00000003"));
  EXPECT_EQ(shots[0].curMode, 0);
  EXPECT_TRUE(seen[1].empty());
  EXPECT_TRUE(shots[1].shows("00000002"));
  EXPECT_EQ(shots[1].line(0), "01 P201 1");
  std::vector<std::string> want = {"是否確定刪除(Y/N)?\n", "是否確定刪除(Y/N)?\n", "網路錯誤,作業中止!\n",
                                   "是否確定刪除(Y/N)?\n", "記錄刪除完成,\n"};
  EXPECT_EQ(boxes, want);
  EXPECT_EQ(stored("00000002").size(), 10u);
}

TEST_F(Sheet, DeletingTheOnlyDocumentLeavesAnEmptySheet) {
  seed("1A", "00000001", {"P11", "P12"});
  seed("2A", "00000009", {"Y1"});
  LinesDoc doc(&cb);
  open(doc);
  answers = {qmt::IDYES};
  letter("d");
  shot();
  run(doc);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_FALSE(shots[0].shows("00000001"));
  EXPECT_FALSE(shots[0].shows("00000009"));
  EXPECT_EQ(shots[0].line(0), "0");
  EXPECT_TRUE(stored("00000001").empty());
  std::vector<std::string> want = {"是否確定刪除(Y/N)?\n", "記錄刪除完成,\n"};
  EXPECT_EQ(boxes, want);
}

TEST_F(Sheet, ADocumentRemovedMeanwhileIsNotReportedDeleted) {
  seedThree();
  LinesDoc doc(&cb);
  open(doc);  // document 3
  onOther = [&] {  // another workstation deletes document 3
    Code4 other;
    code4init(&other);
    other.logFile = "";
    Data4* d = d4open(&other, "MIO_MAST");
    for (d4top(d); !d4eof(d); d4skip(d, 1))
      if (std::string(f4str(d4field(d, "MIO_NO"))) == "00000003") d4delete(d);
    code4initUndo(&other);
  };
  term_.push(term::fkey(11));
  answers = {qmt::IDYES};
  letter("d");
  run(doc);
  std::vector<std::string> want = {"是否確定刪除(Y/N)?\n", "網路錯誤,作業中止!\n"};
  EXPECT_EQ(boxes, want);
  EXPECT_EQ(stored("00000002").size(), 10u);
  EXPECT_EQ(stored("00000001").size(), 2u);
}

TEST_F(Sheet, AnEmptySheetAnswersEveryCommandWithItsMessage) {
  seed("2A", "00000009", {"Y1"});  // another kind only
  LinesDoc doc(&cb);
  open(doc);
  shot();  // 0
  for (const char* k : {"h", "t", "u", "n", "d", "y", "g"}) letter(k);
  shot();  // 1
  run(doc);
  ASSERT_EQ(shots.size(), 2u);
  for (const Shot& s : shots) {
    EXPECT_TRUE(s.status().find("備妥") != std::string::npos) << s.status();
    EXPECT_EQ(s.line(0), "0");
    EXPECT_EQ(s.curMode, 0);
    EXPECT_FALSE(s.shows("00000009"));
  }
  std::vector<std::string> want = {"檔案內無任何資料!\n", "檔案內無任何資料!\n", "檔案開頭!\n", "檔案結尾!\n",
                                   "劃面已無資料!\n", "已存在資料才可拷備!\n", "已存在資料才可改代號!\n"};
  EXPECT_EQ(boxes, want);
}

}  // namespace
