// INI profiles, installation settings and the password hash.
#include "platform/profile/profile.h"
#include "platform/profile/sha256.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Exercises the profile code on real files and environment variables: digests first, then INI
// parsing and rewriting in memory, then program profiles, installation settings and password
// hashes. Tests that write files work in a temporary folder that is removed with its owner, so
// they share nothing on disk. The environment is shared by the whole process, so a test that
// changes it must put it back before it ends. Expected texts are compared byte for byte where the
// layout of a file matters.
struct TempDir {
  TempDir() {
    char name[] = "/tmp/profile_test.XXXXXX";
    // mkdtemp replaces the X's inside name itself, so name has to be a writable array and not a
    // pointer to a literal.
    path = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string path;
};

// The configuration folder is taken from the environment: each test points it at its own folder.
struct ConfigHome {
  // Members are built before this body runs, so dir.path is already set. The config subfolder is
  // only named here, not made.
  ConfigHome() { setenv("XDG_CONFIG_HOME", (dir.path + "/config").c_str(), 1); }
  // Runs before dir is destroyed, so the variable never points at a folder that is already gone.
  ~ConfigHome() { unsetenv("XDG_CONFIG_HOME"); }
  TempDir dir;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Profile, Sha256KnownDigestsAcrossBlockBoundaries) {
  struct Case {
    std::string data;
    const char* hex;
  };
  // The lengths sit around the 64-byte block. Padding takes one byte and the length eight: 55 + 1
  // + 8 = 64 still fits one block, 56 spills into a second, and 64 fills a block before any
  // padding.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const Case& c : cases) {
    auto h = prof::sha256(c.data);
    EXPECT_EQ(prof::toHex(h.data(), h.size()), c.hex) << c.data.size();
  }
  // Fed in pieces, the digest is the same.
  prof::Sha256 s;
  // Pieces of 100 bytes do not line up with 64-byte blocks: the first leaves 36 bytes over, which
  // update must carry into the next call.
  for (int i = 0; i < 10; ++i) s.update(std::string(100, 'a'));
  auto h = s.finish();
  // Index 6 is the row of 1000 bytes, the same data as ten pieces of 100; a row added before it
  // shifts the index.
  EXPECT_EQ(prof::toHex(h.data(), h.size()), cases[6].hex);
}

TEST(Profile, IniNamesIgnoreCaseAndRewriteKeepsTheRest) {
  prof::Ini ini;
  ini.parse("; kept comment\r\n[Font]\r\nAutoFont = 0\r\nName=\" padded \"\r\n\r\n[Other]\r\nx=1\r\n");
  // The default 1 differs from the stored 0, so a lookup that missed the key would show.
  EXPECT_EQ(ini.getInt("FONT", "autofont", 1), 0);
  EXPECT_EQ(ini.getString("font", "NAME", ""), " padded ");
  EXPECT_EQ(ini.getInt("FONT", "missing", 7), 7);
  EXPECT_FALSE(ini.get("NOPE", "x"));
  ini.set("FONT", "AutoFont", "1");
  ini.set("FONT", "Size", "9");       // goes into its own section, not to the end of the file
  ini.set("NEW", "k", "v");
  // Only the line that was set loses the blanks around its "="; the comment, the quotes and the
  // other section stay. CRLF comes out as "\n", and Size lands before the blank line that ends its
  // section.
  EXPECT_EQ(ini.text(),
            "; kept comment\n[Font]\nAutoFont=1\nName=\" padded \"\nSize=9\n\n[Other]\nx=1\n"
            "\n[NEW]\nk=v\n");
  EXPECT_TRUE(ini.remove("other", "X"));
  EXPECT_FALSE(ini.get("Other", "x"));
  // A value is read back as it was set, quotes and blanks included.
  ini.set("NEW", "k", " a=b ");
  prof::Ini again;
  // The value holds a "=" of its own, so a line must be split at the first one.
  again.parse(ini.text());
  EXPECT_EQ(again.getString("new", "k", ""), " a=b ");
}

TEST(Profile, IntegersReadAsTheOldProfileCallsDid) {
  struct Case {
    const char* value;
    int expected;
  };
  // No row expects the default 5: a key that is present but has no digits reads as 0, and a number
  // too large stops at the largest int.
  const Case cases[] = {{"1", 1}, {"0", 0}, {"-3", -3}, {"12abc", 12}, {"abc", 0}, {"", 0},
                        {"99999999999999", 2147483647}};
  for (const Case& c : cases) {
    prof::Ini ini;
    ini.parse(std::string("[S]\nk=") + c.value + "\n");
    EXPECT_EQ(ini.getInt("S", "k", 5), c.expected) << c.value;
  }
}

TEST(Profile, ProgramProfileLivesInTheConfigurationFolder) {
  ConfigHome home;
  EXPECT_EQ(prof::programProfilePath("kvd"), home.dir.path + "/config/kvd.ini");
  EXPECT_EQ(prof::profileInt("kvd", "FONT", "AutoFont", 1), 1);  // no file yet: the default
  // Toggled twice, the setting is back where it was; the folder is made on the first write.
  for (int expected : {0, 1}) {
    // The first round finds no file, takes the default 1 and writes "0"; the second reads that 0
    // and writes "1".
    int now = prof::profileInt("kvd", "FONT", "AutoFont", 1);
    ASSERT_TRUE(prof::writeProfileString("kvd", "FONT", "AutoFont", now ? "0" : "1").ok);
    EXPECT_EQ(prof::profileInt("kvd", "FONT", "AutoFont", 1), expected);
  }
  EXPECT_EQ(readFile(home.dir.path + "/config/kvd.ini"), "[FONT]\nAutoFont=1\n");
  EXPECT_EQ(prof::profileString("kvd", "font", "autofont", "x"), "1");
  // No temporary file is left beside it.
  int files = 0;
  for (auto& e : fs::directory_iterator(home.dir.path + "/config")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(Profile, ConfigurationFolderFallsBackToHome) {
  const char* oldHome = std::getenv("HOME");
  // Copied because the setenv calls below may invalidate the pointer getenv returned.
  std::string saved = oldHome ? oldHome : "";
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(prof::configDir(), "/home/someone/.config");
  // A relative path in this variable is ignored, so the folder under HOME is used again.
  setenv("XDG_CONFIG_HOME", "relative/not/used", 1);
  EXPECT_EQ(prof::configDir(), "/home/someone/.config");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", saved.c_str(), 1);
}

TEST(Profile, InstallationSettingsOnlyForTheirOwnerToRead) {
  TempDir dir;
  std::string path = dir.path + "/kvd.install.ini";
  prof::InstallSettings in;
  in.cusStr = "示範貿易";
  in.traceStr = "A123456789";
  in.superPass = prof::hashPassword("secret");
  in.restoreHost = "restore.example.com";
  in.ftpUser = "user1";
  in.ftpPassword = "pw";
  // This and the code page differ from their defaults, true and 950, so reading them back proves
  // they were stored.
  in.ftpTls = false;
  in.codePage = 936;
  ASSERT_TRUE(prof::saveInstallSettings(path, in).ok);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(path).find("secret"), std::string::npos);  // only the hash is stored

  prof::InstallSettings out;
  ASSERT_TRUE(prof::loadInstallSettings(path, out).ok);
  EXPECT_EQ(out.cusStr, in.cusStr);
  EXPECT_EQ(out.traceStr, in.traceStr);
  EXPECT_EQ(out.restoreHost, in.restoreHost);
  EXPECT_EQ(out.ftpUser, "user1");
  EXPECT_FALSE(out.ftpTls);
  EXPECT_EQ(out.codePage, 936);
  EXPECT_TRUE(prof::checkPassword(out.superPass, "secret"));

  // Wider modes are refused, and nothing is taken from the file.
  for (mode_t mode : {0640, 0604, 0660, 0602}) {
    // Each mode gives the group or others at least one right: read for the group, read for others,
    // read and write for the group, write for others.
    chmod(path.c_str(), mode);
    prof::InstallSettings refused;
    // Filled in beforehand, so the check for empty below shows that a refused load clears the
    // settings and does not just leave them alone.
    refused.cusStr = "x";
    prof::IoResult r = prof::loadInstallSettings(path, refused);
    EXPECT_FALSE(r.ok) << std::oct << mode;
    // A refused file is told apart from an absent one, which sets missing.
    EXPECT_FALSE(r.missing);
    EXPECT_NE(r.error.find("chmod 600"), std::string::npos);
    EXPECT_TRUE(refused.cusStr.empty());
  }
  // The mode is made acceptable again, so the link below can only be refused for being a link.
  chmod(path.c_str(), 0600);
  // A link to the settings is refused too.
  std::string link = dir.path + "/link.ini";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  EXPECT_FALSE(prof::loadInstallSettings(link, out).ok);
  prof::IoResult none = prof::loadInstallSettings(dir.path + "/none.ini", out);
  EXPECT_FALSE(none.ok);
  EXPECT_TRUE(none.missing);
}

TEST(Profile, InstallationSettingsDefaultToTlsAndBig5) {
  TempDir dir;
  std::string path = dir.path + "/i.ini";
  {
    std::ofstream f(path);
    f << "[install]\ncus_str=Firm\n";
  }
  // The stream creates the file with the default mode, which is usually wider than 0600 and would
  // be refused.
  chmod(path.c_str(), 0600);
  prof::InstallSettings out;
  ASSERT_TRUE(prof::loadInstallSettings(path, out).ok);
  EXPECT_EQ(out.cusStr, "Firm");
  EXPECT_TRUE(out.ftpTls);
  EXPECT_EQ(out.codePage, 950);
}

TEST(Profile, PasswordHashIsSaltedAndChecked) {
  std::string a = prof::hashPassword("1234");
  std::string b = prof::hashPassword("1234");
  EXPECT_NE(a, b);  // fresh salt each time
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(a.rfind("sha256$", 0), 0u);
  // Both hashes accept the same password although they differ, so the check has to use the salt
  // kept in the stored string.
  EXPECT_TRUE(prof::checkPassword(a, "1234"));
  EXPECT_TRUE(prof::checkPassword(b, "1234"));
  EXPECT_FALSE(prof::checkPassword(a, "1235"));
  EXPECT_FALSE(prof::checkPassword(a, ""));
  // A password kept in the clear, or a damaged hash, matches nothing.
  for (const char* stored : {"1234", "", "sha256$", "sha256$x$00$00", "sha256$1$zz$" "00",
                             "sha256$99999999$00$0000"}) {
    // The first stored value is the password itself, so a plain text comparison would wrongly
    // succeed there.
    EXPECT_FALSE(prof::checkPassword(stored, "1234")) << stored;
  }
}

}  // namespace
