// Engine lists, memory pools and the small text and path helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/xbase/d4all.h"

namespace {

// Checks the engine's linked list, its fixed-size unit pool and its string helpers, one test for
// each group. List nodes belong to the caller, and `link` must stay the first member here because
// the void pointers the list hands back are cast straight to Item. The two walkers turn a list
// into its values from either end, so a link broken in one direction shows even when the other
// still reads right.
struct Item {
  LINK4 link;
  int value = 0;
};

std::vector<int> forward(const LIST4& l) {
  std::vector<int> out;
  for (void* p = l4first(&l); p != nullptr; p = l4next(&l, p)) out.push_back(static_cast<Item*>(p)->value);
  return out;
}

std::vector<int> backward(const LIST4& l) {
  std::vector<int> out;
  for (void* p = l4last(&l); p != nullptr; p = l4prev(&l, p)) out.push_back(static_cast<Item*>(p)->value);
  return out;
}

TEST(List4, AddRemovePopKeepOrderBothWays) {
  LIST4 l;
  Item a, b, c, d;
  a.value = 1, b.value = 2, c.value = 3, d.value = 4;
  EXPECT_EQ(l4first(&l), nullptr);
  EXPECT_EQ(l4pop(&l), nullptr);
  l4add(&l, &a.link);
  l4add(&l, &c.link);
  l4addBefore(&l, &c.link, &b.link);
  l4addAfter(&l, &c.link, &d.link);
  EXPECT_EQ(forward(l), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(backward(l), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(l4numNodes(&l), 4);
  // A null position gives l4next the first node and l4prev the last.
  EXPECT_EQ(l4next(&l, nullptr), &a);
  EXPECT_EQ(l4prev(&l, nullptr), &d);
  l4remove(&l, &a);
  EXPECT_EQ(forward(l), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(l4pop(&l), &d);
  EXPECT_EQ(forward(l), (std::vector<int>{2, 3}));
  // Removing the selected node moves the selection to its predecessor, here from 3 back to 2;
  // emptying the list makes it null.
  l.selected = &c.link;
  l4remove(&l, &c);
  EXPECT_EQ(l.selected, &b.link);
  l4remove(&l, &b);
  EXPECT_EQ(l4numNodes(&l), 0);
  EXPECT_EQ(l4first(&l), nullptr);
  EXPECT_EQ(l.selected, nullptr);
}

TEST(Mem4, UnitsAreZeroedDistinctAndReused) {
  MEM4* m = mem4create(nullptr, 2, 24, 3, 0);
  ASSERT_NE(m, nullptr);
  std::set<void*> seen;
  std::vector<char*> units;
  for (int i = 0; i < 10; ++i) {
    auto* p = static_cast<char*>(mem4alloc(m));
    ASSERT_NE(p, nullptr);
    for (int k = 0; k < 24; ++k) ASSERT_EQ(p[k], 0);
    // Dirties the unit, so the zero read from the reused one below must come from the pool
    // clearing it.
    std::memset(p, 0x5A, 24);
    EXPECT_TRUE(seen.insert(p).second);
    units.push_back(p);
  }
  mem4free(m, units[3]);
  auto* again = static_cast<char*>(mem4alloc(m));
  EXPECT_EQ(again, units[3]);
  EXPECT_EQ(again[0], 0);
  mem4release(m);
  EXPECT_EQ(mem4create(nullptr, 1, 0, 1, 0), nullptr);
}

TEST(Util4, CopiesAndNamePieces) {
  char buf[8];
  // The size counts the terminator: 8 bytes hold 7 characters, and the length copied is returned.
  EXPECT_EQ(u4ncpy(buf, "abcdefghij", sizeof buf), 7);
  EXPECT_STREQ(buf, "abcdefg");
  EXPECT_EQ(u4ncpy(buf, "ab", sizeof buf), 2);
  EXPECT_STREQ(buf, "ab");

  // The dot in v1.2 belongs to a folder, so it starts no extension.
  struct PieceCase {
    const char* from;
    int path, ext;
    const char* want;
  } cases[] = {
      {"/data/shop/MIO_MAST.DBF", 0, 0, "MIO_MAST"},
      {"/data/shop/MIO_MAST.DBF", 0, 1, "MIO_MAST.DBF"},
      {"/data/shop/MIO_MAST.DBF", 1, 0, "/data/shop/MIO_MAST"},
      {"/data/shop/MIO_MAST.DBF", 1, 1, "/data/shop/MIO_MAST.DBF"},
      {"/data/v1.2/NOEXT", 0, 1, "NOEXT"},
      {"/data/v1.2/NOEXT", 1, 0, "/data/v1.2/NOEXT"},
      {"##123456.", 0, 0, "##123456"},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.from);
    char out[64];
    EXPECT_EQ(u4namePiece(out, sizeof out, c.from, c.path, c.ext), 0);
    EXPECT_STREQ(out, c.want);
  }
  char small[4];
  // Too small a buffer gives an error yet still holds a terminated prefix: 4 bytes take LON.
  EXPECT_EQ(u4namePiece(small, sizeof small, "/x/LONGNAME.DBF", 0, 0), e4result);
  EXPECT_STREQ(small, "LON");

  void* p = u4alloc(16);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<char*>(p)[i], 0);
  u4free(p);
}

}  // namespace
