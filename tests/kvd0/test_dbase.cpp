// The table definitions: each creates its table with exactly its fields and tags, as the
// engine and two independent xBase readers (Python dbfread, Perl XBase) see them; and the paths
// of the mechanism that matter with several users: an old index beside a missing table, a
// missing index while another process has the table, the parameter record "01", mode 1.
#include <strings.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "dbase.h"
#include "dbase_expect.h"
#include "dbase_fixture.h"
#include "platform/codepage/codepage.h"

namespace {

struct FieldSpec {
  std::string name;
  char type;
  unsigned len, dec;
  bool operator==(const FieldSpec&) const = default;
  friend void PrintTo(const FieldSpec& f, std::ostream* os) {
    *os << f.name << " " << f.type << f.len << "." << f.dec;
  }
};
struct TagSpec {
  std::string name, key, filter;
  bool unique, descending;
  bool operator==(const TagSpec&) const = default;
  friend void PrintTo(const TagSpec& t, std::ostream* os) {
    *os << t.name << "=" << t.key << " FOR " << t.filter << (t.unique ? " u" : "")
        << (t.descending ? " d" : "");
  }
};

std::string trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, sep);) out.push_back(trim(part));
  return out;
}

std::vector<FieldSpec> parseFields(const char* text) {
  std::vector<FieldSpec> out;
  for (const std::string& f : split(text, ',')) {
    FieldSpec s;
    s.name = f.substr(0, f.find(' '));
    std::string t = f.substr(f.find(' ') + 1);
    s.type = t[0];
    s.len = std::stoul(t.substr(1));
    s.dec = t.find('.') == std::string::npos ? 0 : std::stoul(t.substr(t.find('.') + 1));
    out.push_back(s);
  }
  return out;
}

std::vector<TagSpec> parseTags(const char* text) {
  std::vector<TagSpec> out;
  for (const std::string& t : split(text, ';')) {
    TagSpec s;
    s.name = t.substr(0, t.find('='));
    std::vector<std::string> words = split(t.substr(t.find('=') + 1), ' ');
    s.key = words[0];
    s.filter = ".NOT. DELETED()";
    s.unique = std::find(words.begin(), words.end(), "u") != words.end();
    s.descending = std::find(words.begin(), words.end(), "d") != words.end();
    out.push_back(s);
  }
  return out;
}

std::vector<FieldSpec> engineFields(Data4* d) {
  std::vector<FieldSpec> out;
  for (int j = 1; j <= d4numFields(d); ++j) {
    Field4* f = d4fieldJ(d, j);
    out.push_back({f4name(f), static_cast<char>(f4type(f)), f4len(f),
                   static_cast<unsigned>(f4decimals(f))});
  }
  return out;
}

// The tags in the order the engine gives them (the order they were made in).
std::vector<TagSpec> engineTags(Data4* d) {
  std::vector<TagSpec> out;
  for (Tag4* t = d4tagNext(d, nullptr); t != nullptr; t = d4tagNext(d, t))
    out.push_back({t4alias(t), t4exprSource(t), t4filterSource(t), t4unique(t) != 0,
                   t4descending(t) != 0});
  return out;
}

// The fields of every .DBF in the folder as Python's dbfread reads them: "TABLE" -> fields.
std::map<std::string, std::vector<FieldSpec>> dbfreadFields() {
  const char* script =
      "import dbfread, glob, os\n"
      "for p in sorted(glob.glob('*.DBF')):\n"
      "    t = dbfread.DBF(p, load=False)\n"
      "    for f in t.fields:\n"
      "        print(os.path.splitext(p)[0], f.name, f.type, f.length, f.decimal_count)\n";
  std::map<std::string, std::vector<FieldSpec>> out;
  std::stringstream in(runScript("/usr/bin/python3", script));
  std::string table, name, type;
  unsigned len, dec;
  while (in >> table >> name >> type >> len >> dec) out[table].push_back({name, type[0], len, dec});
  return out;
}

// The tags of every .CDX in the folder as Perl's XBase reads them, sorted by name as its tag
// directory is: "TABLE" -> tags.
std::map<std::string, std::vector<TagSpec>> perlTags() {
  const char* script =
      "use XBase::Index;"
      "for my $f (sort glob('*.CDX')) {"
      "  (my $t = $f) =~ s/\\.CDX$//;"
      "  my $i = XBase::Index->new($f, type => 'C') or die XBase::Index->errstr;"
      "  for my $g ($i->tags) {"
      "    my $x = XBase::Index->new($f, tag => $g, type => 'C') or die XBase::Index->errstr;"
      "    print join('|', $t, $g, $x->{key_string}, $x->{for_string},"
      "      $x->{index_options} & 1, $x->{sort_order} ? 1 : 0), \"\\n\";"
      "  }"
      "}";
  std::map<std::string, std::vector<TagSpec>> out;
  std::stringstream in(runScript("perl", script));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> p = split(line, '|');
    if (p.size() != 6) {
      ADD_FAILURE() << "Perl XBase: " << line;
      continue;
    }
    out[p[0]].push_back({p[1], p[2], p[3], p[4] == "1", p[5] == "1"});
  }
  return out;
}

std::vector<std::string> createdTexts(const char* name) {
  return {cp::tr("檢查 ") + name + " ",
          "",
          cp::tr("資料檔  ") + name + cp::tr(".DBF 產生中!"),
          "",
          ""};
}

using Definitions = DataFolder;

// Every definition creates its table, closed, with exactly its fields and its tags; the first
// tag bears the table's name and is the default tag; every tag leaves deleted records out.
TEST_F(Definitions, EachCreatesItsTableWithExactlyItsFieldsAndTags) {
  ASSERT_EQ(std::size(kTableExpect), static_cast<size_t>(kDbaseTables));
  for (int i = 0; i < kDbaseTables; ++i) {
    const TableExpect& e = kTableExpect[i];
    SCOPED_TRACE(e.name);
    ASSERT_STREQ(dbase_tables[i].word, e.word);
    ctx.shown.clear();
    EXPECT_EQ(dbase_tables[i].chk(0, &ctx), 0);
    EXPECT_EQ(code4numOpen(&cb), 0) << "mode 0 leaves the table closed";
    EXPECT_EQ(ctx.shown, createdTexts(e.name));
    EXPECT_TRUE(exists(std::string(e.name) + ".DBF"));
    EXPECT_TRUE(exists(std::string(e.name) + ".CDX"));

    Data4* d = d4open(&cb, e.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(engineFields(d), parseFields(e.fields));
    EXPECT_EQ(engineTags(d), parseTags(e.tags));
    ASSERT_NE(d4tagDefault(d), nullptr);
    EXPECT_STREQ(t4alias(d4tagDefault(d)), e.name);
    EXPECT_EQ(d4recCount(d), 0);
    d4close(d);
  }

  // The same tables through the independent readers.
  auto fields = dbfreadFields();
  auto tags = perlTags();
  for (const TableExpect& e : kTableExpect) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(fields[e.name], parseFields(e.fields)) << "python3-dbfread";
    std::vector<TagSpec> want = parseTags(e.tags);
    std::sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.name < b.name; });
    EXPECT_EQ(tags[e.name], want) << "Perl XBase";
  }
}

// Both files present: only the start text and the cleared status; mode 2 acts as mode 0.
TEST_F(Definitions, CompleteTableIsOnlyChecked) {
  ASSERT_EQ(chk_cus(0, &ctx), 0);
  for (int mode : {0, 2}) {
    ctx.shown.clear();
    EXPECT_EQ(chk_cus(mode, &ctx), 0);
    EXPECT_EQ(ctx.shown, (std::vector<std::string>{cp::tr("檢查 ") + "CUS_MAST ", ""}));
    EXPECT_EQ(code4numOpen(&cb), 0);
    EXPECT_EQ(cb.accessMode, OPEN4DENY_NONE);
  }
}

// An unbound context: nothing is made.
TEST_F(Definitions, UnboundContextFails) {
  RecordingCtx unbound;
  EXPECT_EQ(chk_adj(0, &unbound), -1);
  EXPECT_FALSE(exists("ADJ_MAST.DBF"));
}

// The data file missing while an old index of the table's name lies there (in any case of its
// letters): the table is made and the old index is replaced by one with all the table's tags.
TEST_F(Definitions, OldIndexBesideMissingTableIsReplaced) {
  for (const char* old : {"MIO_MAST.CDX", "mio_mast.cdx"}) {
    SCOPED_TRACE(old);
    ASSERT_EQ(chk_adj(0, &ctx), 0);  // an index of another table, under MIO_MAST's name
    std::filesystem::rename("ADJ_MAST.CDX", old);
    std::filesystem::remove("ADJ_MAST.DBF");
    ASSERT_EQ(chk_mio(0, &ctx), 0);
    EXPECT_TRUE(exists("MIO_MAST.DBF"));
    EXPECT_TRUE(exists("MIO_MAST.CDX"));
    int indexes = 0;
    for (const auto& f : std::filesystem::directory_iterator("."))
      indexes += strcasecmp(f.path().filename().c_str(), "MIO_MAST.CDX") == 0;
    EXPECT_EQ(indexes, 1);
    Data4* d = d4open(&cb, "MIO_MAST");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(engineTags(d), parseTags(kTableExpect[11].tags));
    d4close(d);
    EXPECT_EQ(perlTags()["MIO_MAST"].size(), 17u);
    std::filesystem::remove("MIO_MAST.DBF");
    std::filesystem::remove("MIO_MAST.CDX");
  }
}

// A table found under another case of its name is the table: it is not made anew.
TEST_F(Definitions, TableUnderOtherCaseIsKept) {
  ASSERT_EQ(chk_phr(0, &ctx), 0);
  Data4* d = d4open(&cb, "PHR_MAST");
  ASSERT_NE(d, nullptr);
  d4appendStart(d, 0);
  d4blank(d);
  f4assign(d4field(d, "PHR_C"), "1");
  ASSERT_EQ(d4append(d), 0);
  d4close(d);
  std::filesystem::rename("PHR_MAST.DBF", "phr_mast.dbf");
  std::filesystem::rename("PHR_MAST.CDX", "phr_mast.cdx");
  ctx.shown.clear();
  EXPECT_EQ(chk_phr(0, &ctx), 0);
  EXPECT_EQ(ctx.shown.size(), 2u) << "only checked";
  EXPECT_FALSE(exists("PHR_MAST.DBF"));
  d = d4open(&cb, "PHR_MAST");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4recCount(d), 1);
  d4close(d);
}

// The index missing: rebuilt under exclusive use; while another process has the table open the
// rebuild cannot start and the answer is -1, with the index text not yet shown.
TEST_F(Definitions, MissingIndexIsRebuiltOnlyWhenNobodyElseHasTheTable) {
  ASSERT_EQ(chk_out(0, &ctx), 0);
  std::filesystem::remove("OUT_MAST.CDX");
  {
    Holder other("OUT_MAST");
    ASSERT_TRUE(other.opened());
    EXPECT_EQ(chk_out(0, &ctx), -1);
    EXPECT_FALSE(exists("OUT_MAST.CDX"));
    EXPECT_EQ(code4numOpen(&cb), 0);
    EXPECT_EQ(cb.accessMode, OPEN4DENY_NONE);
  }
  ctx.shown.clear();
  EXPECT_EQ(chk_out(0, &ctx), 0);
  EXPECT_EQ(ctx.shown, (std::vector<std::string>{cp::tr("檢查 ") + "OUT_MAST ", "",
                                                  cp::tr("索引檔  ") + "OUT_MAST" +
                                                      cp::tr(".CDX 產生中!"),
                                                  "", ""}));
  Data4* d = d4open(&cb, "OUT_MAST");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(engineTags(d), parseTags(kTableExpect[14].tags));
  d4close(d);
}

// Record "01" of the parameter table as an independent reader sees it: field -> value.
std::map<std::string, std::string> sysRecords(int* count) {
  const char* script =
      "import dbfread\n"
      "t = list(dbfread.DBF('SYS_MAST.DBF'))\n"
      "print(len(t))\n"
      "for r in t:\n"
      "    for k, v in r.items(): print(k + '=' + v)\n";
  std::stringstream in(runScript("/usr/bin/python3", script));
  std::map<std::string, std::string> out;
  in >> *count;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) out[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  return out;
}

// A new parameter table stays empty; a rebuilt index brings record "01" with the starting
// flags when it is missing, and leaves an existing record "01" as it is.
TEST_F(Definitions, ParameterRecordIsSeededOnlyWithARebuiltIndex) {
  ASSERT_EQ(chk_sys(0, &ctx), 0);
  int count = -1;
  sysRecords(&count);
  EXPECT_EQ(count, 0) << "a new table gets no record";

  std::filesystem::remove("SYS_MAST.CDX");
  ASSERT_EQ(chk_sys(0, &ctx), 0);
  std::map<std::string, std::string> r = sysRecords(&count);
  EXPECT_EQ(count, 1);
  std::map<std::string, std::string> seeded = {
      {"SEQ_NO", "01"}, {"OUT_PRT", "Y"}, {"OBK_PRT", "N"}, {"INP_PRT", "N"},
      {"IBK_PRT", "N"}, {"OUT_ORD", "Y"}, {"INP_ORD", "Y"}, {"IS_SUIT", "N"}};
  for (const FieldSpec& f : parseFields(kTableExpect[19].fields))
    EXPECT_EQ(r[f.name], seeded.count(f.name) ? seeded[f.name] : "") << f.name;
  EXPECT_NE(runCommand("index_dump --type=char --tag=SYS_MAST SYS_MAST.CDX").find("01"),
            std::string::npos);

  // Record "01" there with other values: nothing changes.
  Data4* d = d4open(&cb, "SYS_MAST");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4lockAll(d), 0);
  d4top(d);
  f4assign(d4field(d, "OUT_PRT"), "N");
  f4assign(d4field(d, "ELS_VER"), "2.10");
  ASSERT_EQ(d4write(d, -1), 0);
  d4close(d);
  std::filesystem::remove("SYS_MAST.CDX");
  ASSERT_EQ(chk_sys(0, &ctx), 0);
  r = sysRecords(&count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(r["OUT_PRT"], "N");
  EXPECT_EQ(r["ELS_VER"], "2.10");
  EXPECT_TRUE(exists("SYS_MAST.CDX"));
}

// Mode 1 leaves the table open exclusively as the context's current table with its default
// tag; another process cannot open it until it is closed; the access mode is shared again.
TEST_F(Definitions, ModeOneLeavesTheTableExclusive) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing table" : "new table");
    EXPECT_EQ(chk_wrk(1, &ctx), 0);
    ASSERT_NE(ctx.curData(), nullptr);
    EXPECT_STREQ(d4alias(ctx.curData()), "WRK_MAST");
    EXPECT_TRUE(d4exclusive(ctx.curData()));
    ASSERT_NE(ctx.curTag(), nullptr);
    EXPECT_STREQ(t4alias(ctx.curTag()), "WRK_MAST");
    EXPECT_EQ(code4numOpen(&cb), 1);
    EXPECT_EQ(cb.accessMode, OPEN4DENY_NONE);
    EXPECT_FALSE(otherProcessOpens("WRK_MAST", false));
    d4close(ctx.curData());
    ctx.d0select(nullptr);
    EXPECT_TRUE(otherProcessOpens("WRK_MAST", false));
  }
  // Another process has the table open: mode 1 cannot have it.
  Holder other("WRK_MAST");
  ASSERT_TRUE(other.opened());
  EXPECT_EQ(chk_wrk(1, &ctx), -1);
  EXPECT_EQ(code4numOpen(&cb), 0);
  EXPECT_EQ(cb.accessMode, OPEN4DENY_NONE);
}

}  // namespace
