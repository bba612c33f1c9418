// Zip archives: what an unpack accepts, and that a refused archive writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include "platform/archive/archive.h"
#include "standins.h"

namespace {

// An archive whose entries are given raw, as a hostile or damaged package would hold them.
void rawArchive(const std::string& path, const std::vector<std::pair<std::string, mode_t>>& entries) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  static const char data[] = "table bytes";
  for (const auto& [name, mode] : entries) {
    zip_source_t* s = zip_source_buffer(z, data, sizeof data - 1, 0);
    zip_int64_t i = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_RAW);
    ASSERT_GE(i, 0) << name;
    zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
  }
  ASSERT_EQ(zip_close(z), 0);
}

bool anyDbf(const std::string& n) { return n.size() > 4 && n.substr(n.size() - 4) == ".dbf"; }

TEST(Archive, BareNamesOnly) {
  struct {
    const char* name;
    bool bare;
  } cases[] = {
      {"CUS_MAST.DBF", true}, {"a.dbf", true},     {"", false},          {".", false},
      {"..", false},          {"../a.dbf", false}, {"/etc/a.dbf", false}, {"sub/a.dbf", false},
      {"C:a.dbf", false},     {"a\\..\\b.dbf", false}, {"a\nb.dbf", false},
  };
  for (const auto& c : cases) EXPECT_EQ(arc::bareName(c.name), c.bare) << c.name;
}

// An archive with one bad entry among good ones writes nothing at all into the folder.
TEST(Archive, ARefusedEntryUnpacksNothing) {
  struct {
    const char* bad;
    mode_t mode;
  } cases[] = {
      {"../evil.dbf", S_IFREG | 0644}, {"/tmp/evil.dbf", S_IFREG | 0644}, {"sub/evil.dbf", S_IFREG | 0644},
      {"link.dbf", S_IFLNK | 0777},    {"folder.dbf/", S_IFDIR | 0755},    {"notes.txt", S_IFREG | 0644},
      {"A.DBF", S_IFREG | 0644} /* a second a.dbf in another case */,
  };
  for (const auto& c : cases) {
    TempDir t;
    std::string zip = t / "p.zip", out = t / "out";
    mkdir(out.c_str(), 0755);
    rawArchive(zip, {{"a.dbf", S_IFREG | 0644}, {c.bad, c.mode}, {"b.dbf", S_IFREG | 0644}});
    arc::Result r = arc::unpack(zip, out, [](const std::string& n) {
      return anyDbf(n) || n == "A.DBF" || n == "folder.dbf/";
    });
    EXPECT_FALSE(r.ok) << c.bad;
    EXPECT_TRUE(std::filesystem::is_empty(out)) << c.bad;
    EXPECT_FALSE(fileExists(t / "evil.dbf")) << c.bad;
  }
}

TEST(Archive, WritesListsAndUnpacks) {
  TempDir t;
  writeFile(t / "CUS_MAST.DBF", "customers");
  writeFile(t / "MAT_MAST.DBF", "products");
  ASSERT_TRUE(arc::write(t / "DBF.ZIP", {{"CUS_MAST.DBF", t / "CUS_MAST.DBF"}, {"MAT_MAST.DBF", t / "MAT_MAST.DBF"}}).ok);
  std::vector<arc::Entry> entries;
  ASSERT_TRUE(arc::list(t / "DBF.ZIP", entries).ok);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "CUS_MAST.DBF");
  EXPECT_EQ(entries[1].size, 8);
  std::string out = t / "out";
  mkdir(out.c_str(), 0755);
  std::vector<std::string> written;
  ASSERT_TRUE(arc::unpack(t / "DBF.ZIP", out, nullptr, &written).ok);
  EXPECT_EQ(written.size(), 2u);
  EXPECT_EQ(readFile(out + "/MAT_MAST.DBF"), "products");
  // a write that fails (no such folder) leaves the old archive as it was
  EXPECT_FALSE(arc::write(t / "DBF.ZIP", {{"X.DBF", t / "missing.dbf"}}).ok);
  ASSERT_TRUE(arc::list(t / "DBF.ZIP", entries).ok);
  EXPECT_EQ(entries.size(), 2u);
}

}  // namespace
