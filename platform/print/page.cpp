// The page model: paper, the pitch arithmetic of the print-line codes, spool records.
#include "platform/print/page.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/codepage/codepage.h"

namespace prt {

// ---------------------------------------------------------------------------------------------
// Paper.

namespace {

// Holds the page model from layout to storage. PageBuilder converts rows, columns and print codes
// into device dots, collecting the texts of one page until takePage hands it over. copyPages moves
// finished pages from a source to a sink. Spool is such a sink: it appends pages to a file as
// records made by encodePage and reads them back in any order through decodePage, with the offsets
// held in memory.
bool near(double a, double b) { return std::fabs(a - b) < 0.005; }

// Size in tenths of a millimetre: inches × 253.9993, rounded to 4 decimals, then truncated
// (8.5 gives 2158, not 2159).
int tenthMm(double inches) {
  double v = std::round(inches * 253.9993 * 10000.0) / 10000.0;
  return static_cast<int>(std::trunc(v));
}

}  // namespace

double Paper::pageWidth() const {
  // width and length are stored for the upright sheet; landscape swaps them here, so a letter page
  // is 11 wide and 8.5 high.
  return orientation == Orientation::kLandscape ? length : width;
}
double Paper::pageHeight() const {
  return orientation == Orientation::kLandscape ? width : length;
}

Paper paperFor(double width, double length, Orientation orientation, int queueDpiY) {
  Paper p;
  p.width = width;
  p.length = length;
  p.orientation = orientation;
  if (near(width, 8.5) && near(length, 11)) {
    p.code = kPaperLetter;
  } else if (near(width, 8.5) && near(length, 12)) {
    p.code = kPaperFanfold12;
  } else if (near(width, 8.27) && near(length, 11.69)) {
    p.code = kPaperA4;
  } else if (width >= 14 - 0.005 && near(length, 11)) {
    // Any width from 14 inches up matches, and the width given is kept.
    p.code = kPaperFanfold14;
  } else if (queueDpiY > 180) {
    // A sheet printer: the odd size lands on A4 paper.
    p.code = kPaperA4;
    p.width = 8.27;
    p.length = 11.69;
  } else {
    p.code = kPaperUser;
  }
  // Computed after the choice above, so a size replaced by A4 gives 2100 by 2969, not the figures
  // of the size asked for.
  p.widthTenthMm = tenthMm(p.width);
  p.lengthTenthMm = tenthMm(p.length);
  return p;
}

// ---------------------------------------------------------------------------------------------
// Texts and pages.

std::vector<int> Text::byteOffsets() const {
  // Gives each byte its start in whole dots and lets the rounding even out. With cellW 12 and
  // pitch 12.5 the offsets are 0, 12, 25, 37. A pitch narrower than the cell gives a negative gap,
  // which is raised to 0, so bytes do not overlap.
  std::vector<int> out;
  out.reserve(bytes.size());
  double t = 0;
  int at = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(at);
    double t1 = std::trunc(t + cellW);
    double e = std::trunc(static_cast<double>(i + 1) * pitch - t1);
    if (e < 0) e = 0;
    t = t1 + e;
    at += static_cast<int>(std::trunc(e + cellW));
  }
  return out;
}

int Text::clipW() const {
  return static_cast<int>(std::trunc(static_cast<double>(bytes.size()) * pitch));
}

int Page::rows() const {
  int n = 0;
  for (const Text& t : texts) n = std::max(n, t.row + 1);
  return n;
}

// ---------------------------------------------------------------------------------------------
// PageBuilder.

PageBuilder::PageBuilder(const Paper& paper, int dpiX, int dpiY, BuilderRules rules)
    : paper_(paper), dpiX_(dpiX > 0 ? dpiX : 360), dpiY_(dpiY > 0 ? dpiY : 360), rules_(rules) {
  // Dots per 1/180 inch, the unit of the spacing, line and margin values: 2 at 360 dpi.
  unitX_ = dpiX_ / 180.0;
  unitY_ = dpiY_ / 180.0;
  page_.dpiX = dpiX_;
  page_.dpiY = dpiY_;
  page_.paper = paper_;
  // The code page is read once here; beginPage and takePage carry it over when they reset page_.
  page_.codePage = cp::active();
}

double PageBuilder::spacing(double x) const {
  // Integer halving drops the odd dot: at 180 dpi an x of 3 gives 1 instead of 1.5.
  if (rules_.integerHalving) return static_cast<double>(static_cast<long>(std::trunc(x * unitX_)) / 2);
  return x * unitX_ / 2;
}

void PageBuilder::beginPage(const Codes& codes, int number) {
  int codePage = page_.codePage;
  page_ = Page{};
  page_.number = number;
  page_.codePage = codePage;
  page_.dpiX = dpiX_;
  page_.dpiY = dpiY_;
  page_.paper = paper_;
  page_.startCodes = codes;
  open_ = true;
  // The page's starting codes fix a base grid, and later codes only add differences to it. At 360
  // dpi, W 1 with X 6 gives 24 + 6 = 30 dots a column.
  basePitchX_ = 12.0 * dpiX_ * codes.w / 180.0 + spacing(codes.x);
  basePitchY_ = 24.0 * dpiY_ * codes.z / 180.0 + codes.l * unitY_;
  extraX_ = extraY_ = 0;
  lastLine_ = colsDone_ = 0;
  // Comes after the base pitches, which setCodes subtracts; both differences start the page at 0.
  setCodes(codes);
}

void PageBuilder::setCodes(const Codes& codes) {
  codes_ = codes;
  cellH_ = 24.0 * dpiY_ * codes.z / 180.0;
  cellW_ = 12.0 * dpiX_ * codes.w / 180.0;
  // How much wider a column is under these codes than on the base grid. With a base of 24, W 2
  // gives a cell of 48 and a difference of 24.
  colDelta_ = spacing(codes.x) + cellW_ - basePitchX_;
  lineDelta_ = unitY_ * codes.l + cellH_ - basePitchY_;
}

void PageBuilder::skip(int col, std::size_t nBytes) {
  if (!open_) beginPage(codes_, page_.number);
  // Accounts for columns that are passed without a Text, so what follows on the line still lands
  // correctly. The gap up to col is charged at the current codes, then the nBytes columns
  // themselves.
  extraX_ += (col - colsDone_) * colDelta_;
  colsDone_ = col + static_cast<int>(nBytes);
  extraX_ += std::trunc(static_cast<double>(nBytes) * colDelta_);
}

void PageBuilder::text(int row, int col, std::string_view bytes) {
  if (!open_) beginPage(codes_, page_.number);
  // Columns between the last text and this one count at the current codes, and must be added
  // before t.x is computed. Example with base 24: four bytes under W 2 at column 0 leave extraX_
  // at 96, so a W 1 text at column 4 starts at 96 + 96 = 192, right behind them.
  extraX_ += (col - colsDone_) * colDelta_;
  colsDone_ = col;
  Text t;
  t.row = row;
  t.col = col;
  t.x = static_cast<int>(std::trunc(std::trunc(col * basePitchX_) + extraX_));
  t.y = static_cast<int>(
      std::trunc(std::trunc(row * basePitchY_) + rules_.topMargin * unitY_ + extraY_));
  t.bytes.assign(bytes);
  t.codes = codes_;
  t.cellW = cellW_;
  t.cellH = cellH_;
  t.pitch = cellW_ + spacing(codes_.x);
  t.clipH = static_cast<int>(std::trunc(codes_.l * unitY_) + cellH_);
  page_.texts.push_back(std::move(t));
  // Moves past this text only after its position is fixed, for the next text on the line.
  colsDone_ += static_cast<int>(bytes.size());
  extraX_ += std::trunc(static_cast<double>(bytes.size()) * colDelta_);
}

void PageBuilder::endLine(int nextRow) {
  extraX_ = 0;
  colsDone_ = 0;
  // The rows advanced are charged at the codes in force now, so setCodes for the next line belongs
  // after this call. With a base of 48 and a line difference of 48, going from row 3 to 4 puts row
  // 4 at 192 + 48 = 240 before the margin.
  extraY_ += (nextRow - lastLine_) * lineDelta_;
  lastLine_ = nextRow;
}

void PageBuilder::restartLine() {
  // Back to the first column of the same row; extraY_ stays, so further texts print over the line.
  extraX_ = 0;
  colsDone_ = 0;
}

int PageBuilder::xOf(int col, double extraX) const {
  // Uses the current cell and the spacing passed in, not the differences gathered on the line, and
  // halves in integers whatever the rules say.
  double sp = static_cast<double>(static_cast<long>(std::trunc(extraX * unitX_)) / 2);
  return static_cast<int>(std::trunc((sp + cellW_) * col));
}

int PageBuilder::yOf(int row, double extraL) const {
  return static_cast<int>(
      std::trunc((std::trunc(extraL * unitY_) + cellH_) * row + rules_.topMargin * unitY_));
}

Page PageBuilder::takePage() {
  // A page with nothing on it is still delivered, opened with the current codes.
  if (!open_) beginPage(codes_, page_.number);
  open_ = false;
  Page out = std::move(page_);
  page_ = Page{};
  // The next page opened by a text or skip takes this number; an explicit beginPage sets its own.
  page_.number = out.number + 1;
  page_.codePage = out.codePage;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Documents.

bool copyPages(PageSource& from, PageSink& to, int fromPage, int toPage) {
  Page p;
  while (from.next(p)) {
    if (p.number < fromPage) continue;
    // Stops reading at the first page past the range, which relies on ascending page numbers;
    // toPage 0 means no upper limit.
    if (toPage > 0 && p.number > toPage) break;
    if (!to.put(p)) return false;
  }
  // next returns false both at the end and on an error, so the error is checked before finish;
  // otherwise a broken source would complete a partial document.
  if (!from.error().empty()) return false;
  return to.finish();
}

// Spool record: "PG1", then little-endian fields; every text and string carries its length.
namespace {

class Out {
 public:
  void i32(std::int32_t v) { raw(&v, 4); }
  void f64(double v) { raw(&v, 8); }
  void str(const std::string& s) {
    i32(static_cast<std::int32_t>(s.size()));
    buf.append(s);
  }
  void codes(const Codes& c) {
    f64(c.w); f64(c.z); f64(c.x); f64(c.l); str(c.face);
  }
  std::string buf;

 private:
  // Copies the value's bytes as they lie in memory, so the record is little-endian on a
  // little-endian host.
  void raw(const void* p, std::size_t n) { buf.append(static_cast<const char*>(p), n); }
};

class In {
 public:
  explicit In(std::string_view s) : s_(s) {}
  bool i32(std::int32_t& v) { return raw(&v, 4); }
  bool f64(double& v) { return raw(&v, 8); }
  bool str(std::string& out) {
    std::int32_t n;
    // The sign is tested before the cast, and the length is compared with what is left, so the sum
    // of position and length cannot overflow.
    if (!i32(n) || n < 0 || static_cast<std::size_t>(n) > s_.size() - pos_) return false;
    out.assign(s_.substr(pos_, static_cast<std::size_t>(n)));
    pos_ += static_cast<std::size_t>(n);
    return true;
  }
  bool codes(Codes& c) { return f64(c.w) && f64(c.z) && f64(c.x) && f64(c.l) && str(c.face); }
  bool done() const { return pos_ == s_.size(); }
  std::size_t left() const { return s_.size() - pos_; }

 private:
  bool raw(void* p, std::size_t n) {
    if (s_.size() - pos_ < n) return false;
    std::memcpy(p, s_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  std::string_view s_;
  std::size_t pos_ = 0;
};

constexpr std::string_view kMagic = "PG1";

}  // namespace

std::string encodePage(const Page& page) {
  // The order of fields must match decodePage exactly. A field added to a text also changes the
  // 84-byte minimum used there.
  Out o;
  o.buf.append(kMagic);
  o.i32(page.number);
  o.i32(page.codePage);
  o.i32(page.dpiX);
  o.i32(page.dpiY);
  const Paper& pp = page.paper;
  o.f64(pp.width); o.f64(pp.length); o.i32(static_cast<int>(pp.orientation)); o.i32(pp.code);
  o.i32(pp.widthTenthMm); o.i32(pp.lengthTenthMm); o.f64(pp.offsetX); o.f64(pp.offsetY);
  o.codes(page.startCodes);
  o.i32(static_cast<std::int32_t>(page.texts.size()));
  for (const Text& t : page.texts) {
    o.i32(t.row); o.i32(t.col); o.i32(t.x); o.i32(t.y);
    o.str(t.bytes);
    o.codes(t.codes);
    o.f64(t.cellW); o.f64(t.cellH); o.f64(t.pitch); o.i32(t.clipH);
  }
  return std::move(o.buf);
}

bool decodePage(std::string_view record, Page& page) {
  if (record.substr(0, kMagic.size()) != kMagic) return false;
  In in(record.substr(kMagic.size()));
  // Filled locally and moved out at the end, so a bad record leaves the caller's page untouched.
  Page p;
  int orient = 1;
  Paper& pp = p.paper;
  if (!(in.i32(p.number) && in.i32(p.codePage) && in.i32(p.dpiX) && in.i32(p.dpiY) &&
        in.f64(pp.width) && in.f64(pp.length) && in.i32(orient) && in.i32(pp.code) &&
        in.i32(pp.widthTenthMm) && in.i32(pp.lengthTenthMm) && in.f64(pp.offsetX) &&
        in.f64(pp.offsetY) && in.codes(p.startCodes)))
    return false;
  // Checked while still a plain number, before it becomes an Orientation.
  if (orient != 1 && orient != 2) return false;
  pp.orientation = static_cast<Orientation>(orient);
  int n = 0;
  // A text takes at least 4 × 4 + 4 + 4 × 8 + 4 + 3 × 8 + 4 bytes: the count cannot exceed that.
  if (!in.i32(n) || n < 0 || static_cast<std::size_t>(n) > in.left() / 84 + 1) return false;
  // Runs after the count check, so a damaged count cannot ask for far more memory than the record
  // could fill.
  p.texts.resize(static_cast<std::size_t>(n));
  for (Text& t : p.texts) {
    if (!(in.i32(t.row) && in.i32(t.col) && in.i32(t.x) && in.i32(t.y) && in.str(t.bytes) &&
          in.codes(t.codes) && in.f64(t.cellW) && in.f64(t.cellH) && in.f64(t.pitch) &&
          in.i32(t.clipH)))
      return false;
  }
  // Leftover bytes mean the record does not have this layout, so it is refused.
  if (!in.done()) return false;
  page = std::move(p);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Spool.

namespace {

bool writeAll(int fd, const char* p, std::size_t n, off_t at) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write of 0 bytes sets no errno; this gives the caller's message a reason.
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    at += w;
  }
  return true;
}

bool readAll(int fd, char* p, std::size_t n, off_t at) {
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, at);
    if (r < 0 && errno == EINTR) continue;
    // End of file before n bytes counts as a failure, so a cut-off record is not decoded.
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
    at += r;
  }
  return true;
}

}  // namespace

Spool::~Spool() {
  if (fd_ >= 0) ::close(fd_);
}

bool Spool::create(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  // O_EXCL makes an existing file an error instead of overwriting it.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  offsets_.clear();
  end_ = 0;
  if (fd_ < 0) {
    error_ = "cannot make the spool file " + path + ": " + std::strerror(errno);
    path_.clear();
    return false;
  }
  path_ = path;
  error_.clear();
  return true;
}

bool Spool::put(const Page& page) {
  if (fd_ < 0) {
    if (error_.empty()) error_ = "the spool file is not open";
    return false;
  }
  // After a failed write no more pages are taken until create clears the error.
  if (!error_.empty()) return false;
  std::string rec = encodePage(page);
  std::uint32_t len = static_cast<std::uint32_t>(rec.size());
  std::string head(reinterpret_cast<const char*>(&len), 4);
  if (!writeAll(fd_, head.data(), 4, static_cast<off_t>(end_)) ||
      !writeAll(fd_, rec.data(), rec.size(), static_cast<off_t>(end_ + 4))) {
    error_ = std::string("cannot write the spool file: ") + std::strerror(errno);
    // Drop the partial record so that the pages before it still read back.
    if (::ftruncate(fd_, static_cast<off_t>(end_)) != 0) {
    }
    return false;
  }
  // offsets_ and end_ move only after both writes succeed, so the next record would start where a
  // failed one did.
  offsets_.push_back(end_);
  end_ += 4 + rec.size();
  return true;
}

bool Spool::finish() { return error_.empty() && fd_ >= 0; }

bool Spool::read(int n, Page& page) {
  if (fd_ < 0 || n < 1 || n > pages()) return false;
  // Pages count from 1. The length comes from the neighbouring offsets, not the stored prefix:
  // records of 100 and 120 bytes lie at 0 and 104 and end at 228.
  std::uint64_t at = offsets_[static_cast<std::size_t>(n - 1)];
  std::uint64_t next = static_cast<std::size_t>(n) < offsets_.size()
                           ? offsets_[static_cast<std::size_t>(n)]
                           : end_;
  std::string rec(static_cast<std::size_t>(next - at), '\0');
  if (!readAll(fd_, rec.data(), rec.size(), static_cast<off_t>(at))) return false;
  return decodePage(std::string_view(rec).substr(4), page);
}

bool Spool::Reader::next(Page& page) {
  if (to_ > 0 && next_ > to_) return false;
  if (next_ > spool_.pages()) return false;
  // Goes by position in the spool, not by the page's own number, and steps on even if the read
  // fails.
  return spool_.read(next_++, page);
}

// Closes and deletes the file and forgets its pages; create can then start a new spool.
void Spool::remove() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
  offsets_.clear();
  end_ = 0;
}

}  // namespace prt
