// The database connection: its list of names, its folders, a server's folder and passwords.
#include "fixture.h"

#include "platform/profile/profile.h"

using namespace cb4;
using cbt::DatasetTest;
using cbt::message;


// Names are trimmed before they are stored or compared, but the refusal messages quote the text as
// it was passed, blanks and case included. The same steps show that a name can be taken again once
// its holder moves to another one.
TEST(Database, NamesAreUniqueRegardlessOfCase) {
  TCB4Database a, b;
  a.setDatabaseName("  Books ");
  EXPECT_EQ(a.DatabaseName(), "Books");
  EXPECT_EQ(FindDatabase("BOOKS"), &a);
  EXPECT_EQ(message([&] { b.setDatabaseName("books"); }), "Duplicate database name 'books'");
  EXPECT_EQ(message([&] { b.setDatabaseName("   "); }), "Invalid database name '   '");
  b.setDatabaseName("Second");
  // A refused rename still costs the connection its place in the list: the object keeps "Second"
  // as its name, yet a lookup finds nothing until a later name is accepted.
  EXPECT_EQ(message([&] { b.setDatabaseName("BOOKS"); }), "Duplicate database name 'BOOKS'");
  EXPECT_EQ(b.DatabaseName(), "Second");  // unchanged, and no longer listed
  EXPECT_EQ(FindDatabase("Second"), nullptr);
  a.setDatabaseName("Other");
  EXPECT_EQ(FindDatabase("Books"), nullptr);
  b.setDatabaseName("books");
  EXPECT_EQ(FindDatabase("BOOKS"), &b);
  TCB4Table t;
  // A table takes any database name unchecked. The lookup happens at Open, so a mistyped name
  // shows up only there.
  t.setDatabaseName("nobody");
  EXPECT_EQ(message([&] { t.Open(); }), "Unknown database name nobody");
  EXPECT_NE(DefaultDatabase(), nullptr);
  // Two calls must give the same object: the default connection is shared, not made anew per call.
  EXPECT_EQ(DefaultDatabase(), DefaultDatabase());
}

TEST_F(DatasetTest, FoldersAreCheckedAtConnectAndFixedWhileInUse) {
  TCB4Database other;
  other.setDatabaseName("missing");
  other.LoginPrompt = false;
  other.setTablePath(tmp.path("nowhere"));  // accepted here, refused at connect
  EXPECT_EQ(message([&] { other.Open(); }), "Invalid database path " + tmp.path("nowhere"));
  EXPECT_FALSE(other.Connected());

  TCB4Table missing;
  missing.setDatabaseName(db->DatabaseName());
  missing.setTableName("NOPE");
  // rfind with position 0 tests for a prefix, so the engine's own wording after it may vary.
  EXPECT_EQ(message([&] { missing.Open(); }).rfind("CodeBase Error: ", 0), 0u);
  EXPECT_FALSE(missing.Active());
  // Opening a table connects its database by itself; db was never opened explicitly.
  goods.Open();
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(message([&] { db->setTablePath("/tmp"); }), "Cannot perform this operation on an open database");
  EXPECT_EQ(message([&] { db->setParam("USER NAME", "x"); }), "Cannot perform this operation on an open database");
  db->Close();  // closes its datasets first
  EXPECT_FALSE(goods.Active());
  // The same call that was refused above passes once the connection is closed, and the dataset can
  // then reopen through it.
  db->setTablePath(tmp.dir);
  goods.Open();
  EXPECT_EQ(db->LockAttempts(), WAIT4EVER);
  EXPECT_EQ(db->LockDelay(), 100u);
  EXPECT_EQ(db->IndexKind(), 1);
}

TEST_F(DatasetTest, AServerFolderOpensHereAndPasswordsAreKeptOnlyAsHashes) {
  TCB4Database srv;
  srv.setDatabaseName("server");
  srv.setParam("SERVER NAME", tmp.dir);  // the server's data folder, mounted here
  srv.setParam("USER NAME", "PUBLIC");
  srv.setParam("PASSWORD", "secret");
  EXPECT_EQ(srv.param("PASSWORD").find("secret"), std::string::npos);
  EXPECT_TRUE(prof::checkPassword(srv.param("PASSWORD"), "secret"));
  std::string typed;
  // The login handler runs while t.Open() connects. What it adds to the list replaces the stored
  // "secret", which is why the check after opening expects "typed".
  srv.OnLogin = [&](TCB4Database&, std::vector<std::string>& p) {
    EXPECT_EQ(p[0], "USER NAME=PUBLIC");
    p.push_back("PASSWORD=typed");
  };
  TCB4Table t;
  t.setDatabaseName("server");
  t.setTableName("LINES");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 5);
  EXPECT_TRUE(prof::checkPassword(srv.param("PASSWORD"), "typed"));
  // Every stored line is searched, not just the password's, so the typed text may not survive
  // under another name either.
  for (const std::string& line : srv.Params()) EXPECT_EQ(line.find("typed"), std::string::npos) << line;
  t.Close();
  srv.Close();

  // The folder is not looked at when the parameter is set, only when the connection opens.
  srv.setParam("SERVER NAME", tmp.path("not-mounted"));
  EXPECT_NE(message([&] { srv.Open(); }).find("Cannot connect to database 'server'"), std::string::npos);
  EXPECT_FALSE(srv.Connected());
}
