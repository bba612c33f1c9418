// The page model: what one print context drew on one page, and documents as streams of pages.
//
// A page holds every text that was drawn on it, in drawing order, each with
//   - its line (row) and visual column on the page's character grid (print-line codes take no
//     columns; a two-byte character of the code page is two columns), which the text rendering
//     and the terminal preview use;
//   - its position in device units of the page (dpiX × dpiY), worked out by the pitch arithmetic
//     of the print-line codes (PageBuilder), which PDF and the printer codes use;
//   - the print-code state it was drawn under (W, Z, X, L and the face) with the cell geometry
//     that state gives.
// Texts are never merged: a line made of several texts keeps each one at its own column, so the
// preview, the PDF and the printer show the same line.
//
// Geometry of the codes (1/180 inch units): a cell is 12·W wide and 24·Z high; a character
// advances 12·W + X/2 (X in 1/360 inch); a line advances 24·Z + L. The start codes W1 Z1 X12 L6
// give 10 characters and 6 lines per inch. Columns and lines advance by the pitch in force when
// the page began (the base pitch); every column or line passed under another pitch adds the
// difference (PageBuilder keeps that running correction, truncating as a device of the page's
// resolution does).
//
// A document is a sequence of pages handed over one at a time (PageSink), or read back one at a
// time from a spool file (Spool), so memory stays flat in the number of pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prt {

// ---------------------------------------------------------------------------------------------
// Print-code state.

// The state the print-line codes set ("~" letters W, Z, X, L, H, V). Start values: Codes{}.
struct Codes {
  double w = 1;   // character width factor
  double z = 1;   // character height factor
  double x = 12;  // extra space between characters, 1/360 inch
  double l = 6;   // extra space between lines, 1/180 inch
  // The typeface, code-page bytes as the codes set it ("細明體", "@細明體" …; at most 10 bytes).
  // A face beginning with "@" is the vertical form: its two-byte characters are drawn turned.
  std::string face;

  bool vertical() const { return !face.empty() && face[0] == '@'; }
  bool operator==(const Codes&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Paper.

enum class Orientation : std::uint8_t { kPortrait = 1, kLandscape = 2 };

// Paper codes of the printer settings.
enum : int {
  kPaperLetter = 1,     // 8.5 × 11
  kPaperA4 = 9,         // 8.27 × 11.69
  kPaperFanfold14 = 39, // 14 (or wider) × 11
  kPaperFanfold12 = 40, // 8.5 × 12
  kPaperUser = 256,     // any other size, given in tenths of a millimetre
};

struct Paper {
  double width = 8.5;   // inches, of the sheet as it stands portrait
  double length = 11;   // inches
  Orientation orientation = Orientation::kPortrait;
  int code = kPaperLetter;
  int widthTenthMm = 2158;  // trunc(width × 253.9993 rounded to 4 decimals)
  int lengthTenthMm = 2793;
  // Offset of the printable area from the sheet's top left corner, inches; drawing positions are
  // measured from there (a form printer's settings).
  double offsetX = 0, offsetY = 0;

  // The drawn page: length × width when landscape.
  double pageWidth() const;
  double pageHeight() const;
  bool operator==(const Paper&) const = default;
};

// The paper for a report or slip of width × length inches. queueDpiY is the vertical resolution
// the chosen printer's settings give (0 when unknown, as for a printer kept by the program):
// sizes without a paper of their own become A4 above 180 dpi, else a user-defined size.
Paper paperFor(double width, double length, Orientation orientation, int queueDpiY = 0);

// ---------------------------------------------------------------------------------------------
// Pages.

// One text as drawn.
struct Text {
  int row = 0;          // line of the page, from 0
  int col = 0;          // visual column, from 0 (codes take none; a two-byte character two)
  int x = 0, y = 0;     // device units of the page: left and top edge of the first cell
  std::string bytes;    // code-page bytes, no codes
  Codes codes;          // state it was drawn under
  double cellW = 0;     // device units: the cell of one byte (a two-byte character takes two)
  double cellH = 0;     //   and the character height
  double pitch = 0;     // advance of one byte: cellW + the extra spacing
  int clipH = 0;        // height of the text's clip rectangle: trunc(L × unitY) + cellH

  // Offset of each byte's cell from x, in device units: the cells stay on the pitch grid
  // however a font rounds (byte i begins where the advances of bytes 0 … i−1 end).
  std::vector<int> byteOffsets() const;
  // Width of the clip rectangle: trunc(bytes × pitch).
  int clipW() const;
  bool operator==(const Text&) const = default;
};

struct Page {
  int number = 1;       // page number in its document, from 1
  int codePage = 950;   // of the texts' bytes (cp::kBig5 or cp::kGbk)
  int dpiX = 360, dpiY = 360;  // device units per inch of x, y and the cell sizes
  Paper paper;
  Codes startCodes;     // the codes in force when the page began (its base pitch)
  std::vector<Text> texts;  // in drawing order

  // Lines the page's texts reach: the highest row + 1 (0 for an empty page).
  int rows() const;
  bool operator==(const Page&) const = default;
};

// Draws one context's pages: the pitch arithmetic of the print-line codes (the geometric half of
// a print context; the caller decodes the codes and decides which pieces of a text are drawn).
//
//   PageBuilder b(paper);            // dpi 360 unless given
//   b.beginPage(codes);              // a page begins: its base pitch from these codes
//   b.setCodes(codes);               // after every code
//   b.text(row, visualCol, bytes);   // a piece that is drawn
//   b.endLine(nextRow);              // a line ended (a line of codes only: b.restartLine())
//   Page p = b.takePage();           // the page is done; the next beginPage starts another
struct BuilderRules {
  // The slip printer halves the extra spacing as an integer, trunc(X × unitX) / 2, and places
  // rows below a top margin; the report engine takes X × unitX / 2 exactly.
  bool integerHalving = false;
  double topMargin = 0;  // 1/180 inch
};

class PageBuilder {
 public:
  explicit PageBuilder(const Paper& paper, int dpiX = 360, int dpiY = 360,
                       BuilderRules rules = {});

  // Starts page number (from 1) with codes as its base; clears the running corrections.
  void beginPage(const Codes& codes, int number);
  // The codes changed: new cell and pitch differences; the base stays.
  void setCodes(const Codes& codes);
  const Codes& codes() const { return codes_; }
  // Draws bytes at row and visual column and accounts the columns it takes.
  void text(int row, int col, std::string_view bytes);
  // Accounts columns without drawing (a printer run with its output off still keeps positions).
  void skip(int col, std::size_t nBytes);
  // The line ended and the next one is row nextRow: vertical correction, column state cleared.
  void endLine(int nextRow);
  // The line's column state is cleared but no line is taken (a line of codes only).
  void restartLine();
  // Device position of a column and a row under the current codes, as the slip layouts ask it
  // (getX / getY): trunc((trunc(x × unitX) / 2 + cellW) × col) and
  // trunc((trunc(l × unitY) + cellH) × row + topMargin × unitY).
  int xOf(int col, double extraX) const;
  int yOf(int row, double extraL) const;

  bool pageOpen() const { return open_; }
  // The drawn page (an empty page when nothing was drawn); the builder has no page open after.
  Page takePage();

  void setCodePage(int codePage) { page_.codePage = codePage; }

 private:
  double spacing(double x) const;  // extra spacing of a character, device units

  Paper paper_;
  int dpiX_, dpiY_;
  BuilderRules rules_;
  Codes codes_;
  Page page_;
  bool open_ = false;
  double unitX_ = 2, unitY_ = 2;
  double basePitchX_ = 0, basePitchY_ = 0;
  double cellW_ = 0, cellH_ = 0;
  double colDelta_ = 0, lineDelta_ = 0;
  double extraX_ = 0, extraY_ = 0;
  int lastLine_ = 0, colsDone_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Documents.

// Takes the pages of a document as they come. put() and finish() return false on a failure
// (error() says it in a sentence); after a failure further pages are refused.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual bool put(const Page& page) = 0;
  virtual bool finish() = 0;  // the document is complete
  virtual const std::string& error() const = 0;
  // The document is abandoned (the print-abort box): a sink that hands its pages on (a print
  // job) hands on nothing more; false when that fails. By default there is nothing to stop.
  virtual bool cancel() { return true; }
};

// Gives the pages of a document one at a time; false at the end (or on a failure: error()).
class PageSource {
 public:
  virtual ~PageSource() = default;
  virtual bool next(Page& page) = 0;
  virtual const std::string& error() const { static const std::string none; return none; }
};

// Pages from a source to a sink, those numbered from … to only (to 0: to the end); the sink is
// then finished. False when the source or the sink failed.
bool copyPages(PageSource& from, PageSink& to, int fromPage = 1, int toPage = 0);

// One page as bytes and back (the spool record). decode checks every length against the
// record and fails (false) on a damaged record instead of reading past it.
std::string encodePage(const Page& page);
bool decodePage(std::string_view record, Page& page);

// The pages of a document in a file that the process makes and removes itself: pages are
// appended as they are made and read back by number, so a preview goes back to a page without
// making it again. Only the offsets of the pages are kept in memory.
class Spool : public PageSink {
 public:
  Spool() = default;
  ~Spool() override;  // closes; the file stays until remove()
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Makes a new file at path (never replacing one: false when it exists or cannot be made).
  bool create(const std::string& path);
  const std::string& path() const { return path_; }

  // Appends a page; false when the write fails (a full disk): the spool is then short and says so.
  bool put(const Page& page) override;
  bool finish() override;
  const std::string& error() const override { return error_; }

  int pages() const { return static_cast<int>(offsets_.size()); }
  // Reads page number n (from 1); false when there is no such page or it cannot be read.
  bool read(int n, Page& page);
  // A source of pages from … to (to 0: the last).
  class Reader : public PageSource {
   public:
    Reader(Spool& spool, int from, int to) : spool_(spool), next_(from), to_(to) {}
    bool next(Page& page) override;
    const std::string& error() const override { return spool_.error(); }
   private:
    Spool& spool_;
    int next_, to_;
  };
  Reader reader(int from = 1, int to = 0) { return Reader(*this, from, to); }

  // Closes and removes the file this spool made (no other file).
  void remove();

 private:
  int fd_ = -1;
  std::string path_;
  std::string error_;
  std::vector<std::uint64_t> offsets_;  // start of each page's record; end_ after the last
  std::uint64_t end_ = 0;
};

}  // namespace prt

// interface settled
