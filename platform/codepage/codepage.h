// Texts of the active code page: Big5 (950, the default) or GBK (936).
//
// Inside the system a text is bytes of the active code page. A byte 0x81-0xFE starts a two-byte
// character whose trail byte may be any byte (Big5 trail bytes include "~", "^", "\" and "|"), so
// a text is always walked by characters from its start. A two-byte character is two bytes and two
// screen columns everywhere; a single byte is one column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cp {

enum : int { kBig5 = 950, kGbk = 936 };

// The active code page, 950 unless set to 936 at start-up (any other value is refused: false).
int active();
bool setActive(int codePage);

// Conversions through iconv, for display and input only: stored texts are never converted. A
// character the code page maps to no Unicode character (its user-defined areas) or an invalid
// sequence shows as U+FFFD, one per byte; fromUtf8 of a character the code page lacks gives "?".
// Big5's Eten symbols C6A1-C8FE (the full-width brackets and quotes the text routines write)
// show as Big5-HKSCS maps them, and typing those characters gives those codes back.
std::string toUtf8(std::string_view text, int codePage = active());
std::string fromUtf8(std::string_view utf8, int codePage = active());

inline bool isLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// Length (1 or 2) of the character starting at pos; a lead byte at the very end counts 1.
std::size_t charLen(std::string_view text, std::size_t pos);
// The largest character boundary not after maxBytes (a cut never splits a character).
std::size_t cutPos(std::string_view text, std::size_t maxBytes);
// Cut at maxBytes on a character boundary and pad with blanks to exactly width bytes.
std::string fit(std::string_view text, std::size_t width);
// Upper-case single-byte ASCII letters only; trail bytes are never changed.
std::string upper(std::string_view text);
// Position of the first byte c that is a character of its own (not a trail byte), or npos.
std::size_t findChar(std::string_view text, char c, std::size_t from = 0);
// What the byte at pos is, walking from the start: 0 a single-byte character (or past the end),
// 1 the lead byte of a two-byte character, 2 its trail byte.
int charKind(std::string_view text, std::size_t pos);

// One display cell per byte: each cell holds the UTF-8 of the character that starts there and
// the second cell of a two-byte character holds "" (a placeholder). A character the terminal
// draws in one column (wcwidth of C.UTF-8) but the code page stores in two bytes is followed by
// a blank cell. Control bytes and unmapped codes give U+FFFD per byte, so no byte of a text can
// act on the terminal.
struct Cell {
  std::string utf8;  // "" for the second cell of a two-byte character
  bool wide = false; // the first of two cells
};
std::vector<Cell> cells(std::string_view text, int codePage = active());

// The system's own texts are written in the source in UTF-8. tr() gives the text in the active
// code page, converted once and kept for the process (the reference stays valid); under 936 the
// twin registered for the text is used, else the Simplified form made from the system's sources
// at build time (opencc), else the text as it stands (GBK holds the Traditional characters too).
// addTwin of a text already converted updates it.
const std::string& tr(std::string_view utf8);
void addTwin(std::string_view traditionalUtf8, std::string_view simplifiedUtf8);
// tr() of a text whose Simplified twin stands beside it in the source.
const std::string& tr(std::string_view traditionalUtf8, std::string_view simplifiedUtf8);

}  // namespace cp
