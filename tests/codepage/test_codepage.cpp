// Big5 / GBK texts: conversions, character walking, display cells and the catalog.
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

// The active code page is process-wide: every test that switches it puts 950 back.
struct ActiveCodePage {
  explicit ActiveCodePage(int codePage) { EXPECT_TRUE(cp::setActive(codePage)); }
  ~ActiveCodePage() { cp::setActive(cp::kBig5); }
};

struct Sample {
  int codePage;
  const char* utf8;
  const char* bytes;
};

TEST(CodePage, SamplesConvertBothWays) {
  const Sample cases[] = {
      // 許功蓋 end in 0x5C ("\"), the classic Big5 trap.
      {cp::kBig5, "許功蓋", "\xB3\x5C\xA5\x5C\xBB\x5C"},
      {cp::kBig5, "A進貨單1", "A\xB6\x69\xB3\x66\xB3\xE6" "1"},
      {cp::kBig5, "※─│┌　Ａ", "\xA1\xB0\xA2\x77\xA2\x78\xA2\x7A\xA1\x40\xA2\xCF"},
      {cp::kBig5, "才乞弋", "\xA4\x7E\xA4\x5E\xA4\x7C"},
      {cp::kGbk, "进货单 AB", "\xBD\xF8\xBB\xF5\xB5\xA5 AB"},
      {cp::kGbk, "進貨", "\xDF\x4D\xD8\x9B"},  // GBK holds the Traditional forms too
      {cp::kGbk, "※─　Ａ", "\xA1\xF9\xA9\xA4\xA1\xA1\xA3\xC1"},
  };
  for (const Sample& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(cp::fromUtf8(c.utf8, c.codePage), c.bytes);
    EXPECT_EQ(cp::toUtf8(c.bytes, c.codePage), c.utf8);
  }
}

TEST(CodePage, UnmappedBytesShowAsReplacementPerByteAndStayStored) {
  const Sample cases[] = {
      {cp::kBig5, "", "\x81\x40"},  // user-defined area before the common characters
      {cp::kBig5, "", "\xFA\x40"},  // user-defined area after them
      {cp::kBig5, "", "\xFE\xFE"},
      {cp::kGbk, "", "\xAA\xA1"},   // GBK user-defined area
      {cp::kGbk, "", "\xFE\x50"},
  };
  for (const Sample& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    std::string text = std::string("A") + c.bytes + "B";
    EXPECT_EQ(cp::toUtf8(text, c.codePage), "A" + kReplacement + kReplacement + "B");
    auto cells = cp::cells(text, c.codePage);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[1].utf8, kReplacement);
    EXPECT_EQ(cells[2].utf8, kReplacement);
    // Walking and cutting treat the pair as one character and never change its bytes.
    EXPECT_EQ(cp::charLen(text, 1), 2u);
    EXPECT_EQ(cp::cutPos(text, 2), 1u);
    EXPECT_EQ(cp::fit(text, 3), text.substr(0, 3));
    EXPECT_EQ(cp::upper(text), text);
  }
  // A character the code page lacks is typed as "?".
  EXPECT_EQ(cp::fromUtf8("a\xF0\x9F\x98\x80z", cp::kBig5), "a?z");
  EXPECT_EQ(cp::fromUtf8("a\xE9z", cp::kBig5), "a?z");  // broken UTF-8
}

TEST(CodePage, EtenSymbolsOfTheFullWidthTableShowAndComeBack) {
  // The full-width bracket and quotes of the text routines live in Big5's Eten area.
  EXPECT_EQ(cp::toUtf8("\xC6\xE4\xC6\xE5\xC8\xCF\xC8\xD0", cp::kBig5), "［］＇＂");
  EXPECT_EQ(cp::fromUtf8("［］＇＂", cp::kBig5), "\xC6\xE4\xC6\xE5\xC8\xCF\xC8\xD0");
}

TEST(CodePage, TrailBytesAreNeverFoundAsCharacters) {
  // Each Big5 character here ends in "~", "^", "\" or "|".
  const std::string text = "\xA4\x7E\xA4\x5E\xA5\x5C\xA4\x7C";
  for (char c : {'~', '^', '\\', '|'}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(cp::findChar(text, c), std::string::npos);
    EXPECT_EQ(cp::findChar(text + c, c), text.size());
    // Starting the search on a trail byte does not make that byte a character.
    EXPECT_EQ(cp::findChar(text, c, 1), std::string::npos);
    EXPECT_EQ(cp::findChar(text, c, 3), std::string::npos);
  }
  EXPECT_EQ(cp::findChar("a~b~", '~', 2), 3u);
  // A trail byte in a-z is not upper-cased.
  EXPECT_EQ(cp::upper("a\xA4\x61z"), "A\xA4\x61Z");
  EXPECT_EQ(cp::charKind("a\xA4\x61z", 0), 0);
  EXPECT_EQ(cp::charKind("a\xA4\x61z", 1), 1);
  EXPECT_EQ(cp::charKind("a\xA4\x61z", 2), 2);
  EXPECT_EQ(cp::charKind("a\xA4\x61z", 3), 0);
}

TEST(CodePage, CutsAtEveryWidthLandOnCharacterBoundaries) {
  // Mixed text; a lone lead byte at the very end counts as one character.
  const std::string text = "A\xB6\x69" "B\xB3\x66\xB3\xE6" "CD\xA1\xB0\xB6";
  const std::set<std::size_t> bounds = {0, 1, 3, 4, 6, 8, 9, 10, 12, 13};
  for (std::size_t w = 0; w <= text.size() + 2; ++w) {
    SCOPED_TRACE(w);
    std::size_t cut = cp::cutPos(text, w);
    EXPECT_TRUE(bounds.count(cut));
    EXPECT_LE(cut, w);
    // The largest boundary: the next one lies beyond w.
    auto next = bounds.upper_bound(cut);
    if (next != bounds.end()) {
      EXPECT_GT(*next, w);
    }
    std::string f = cp::fit(text, w);
    ASSERT_EQ(f.size(), w);
    EXPECT_EQ(f.substr(0, cut), text.substr(0, cut));
    EXPECT_EQ(f.find_first_not_of(' ', cut), std::string::npos);
  }
  EXPECT_EQ(cp::charLen(text, text.size() - 1), 1u);
}

TEST(CodePage, CellsKeepColumnsEqualToBytes) {
  struct Case {
    const char* bytes;
    std::vector<cp::Cell> cells;
  };
  const Case cases[] = {
      // Drawn one column by the terminal, stored in two bytes: padded with a blank cell.
      {"\xA1\xB0", {{"※", false}, {" ", false}}},
      {"\xA2\x77\xA2\x78", {{"─", false}, {" ", false}, {"│", false}, {" ", false}}},
      // Wide characters: a placeholder follows.
      {"\xB6\x69" "a", {{"進", true}, {"", false}, {"a", false}}},
      {"\xA1\x40", {{"　", true}, {"", false}}},
      // A control byte never reaches the terminal.
      {"\x1B[", {{kReplacement, false}, {"[", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cp::toUtf8(c.bytes, cp::kBig5));
    auto got = cp::cells(c.bytes, cp::kBig5);
    ASSERT_EQ(got.size(), c.cells.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].utf8, c.cells[i].utf8) << i;
      EXPECT_EQ(got[i].wide, c.cells[i].wide) << i;
    }
  }
  auto gbk = cp::cells("\xA9\xA4\xBD\xF8", cp::kGbk);  // ─进
  ASSERT_EQ(gbk.size(), 4u);
  EXPECT_EQ(gbk[0].utf8, "─");
  EXPECT_EQ(gbk[1].utf8, " ");
  EXPECT_TRUE(gbk[2].wide);
}

TEST(CodePage, SettingAcceptsOnly950And936) {
  EXPECT_EQ(cp::active(), cp::kBig5);
  EXPECT_FALSE(cp::setActive(437));
  EXPECT_EQ(cp::active(), cp::kBig5);
  ActiveCodePage gbk(cp::kGbk);
  EXPECT_EQ(cp::active(), cp::kGbk);
  EXPECT_EQ(cp::toUtf8("\xBD\xF8"), "进");  // the default argument follows the setting
}

TEST(CodePage, CatalogConvertsOnceIntoTheActiveCodePage) {
  const std::string& big5 = cp::tr("進貨單");
  EXPECT_EQ(big5, "\xB6\x69\xB3\x66\xB3\xE6");
  EXPECT_EQ(&cp::tr("進貨單"), &big5);  // kept, not converted again
  {
    ActiveCodePage gbk(cp::kGbk);
    // No twin: the Traditional text as it stands in GBK.
    EXPECT_EQ(cp::tr("進貨"), "\xDF\x4D\xD8\x9B");
    // A text of the system's own sources has its Simplified form made at build time.
    EXPECT_EQ(cp::toUtf8(cp::tr("是否確定脫離?"), cp::kGbk), "是否确定脱离?");
    // A twin registered later replaces the text in place.
    const std::string& before = cp::tr("進貨");
    cp::addTwin("進貨", "进货");
    EXPECT_EQ(before, "\xBD\xF8\xBB\xF5");
    cp::addTwin("單", "单");
    EXPECT_EQ(cp::tr("單"), "\xB5\xA5");
    // A twin written beside the text; an addTwin made earlier wins.
    EXPECT_EQ(cp::tr("時", "时"), "\xCA\xB1");
    EXPECT_EQ(cp::tr("單", "X"), "\xB5\xA5");
  }
  EXPECT_EQ(cp::tr("單"), "\xB3\xE6");  // 950 keeps the Traditional text
  EXPECT_EQ(big5, "\xB6\x69\xB3\x66\xB3\xE6");
}

}  // namespace
