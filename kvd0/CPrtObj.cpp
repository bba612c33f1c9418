/*
 * Turns texts placed by row and column into finished pages and hands them to a print job. begPrt
 * opens the job and creates the page builder, whose existence is what the other methods test to
 * see whether a job is open. w4 and advLin fill the current page, EndPage takes it from the
 * builder and passes it on, and endPrt closes everything. pageOpen and pageClosed change together,
 * so repeated page calls do no harm.
 */
#include "CPrtObj.h"

#include <cstring>

#include "platform/codepage/codepage.h"
#include "prn_abort.h"
#include "prn_engine.h"

CPrtObj::CPrtObj() : codes(prn::startCodes()) {}
CPrtObj::~CPrtObj() = default;

// Forgets any kept printer, so setPrtDriver has to come after create.
int CPrtObj::create(term::Window* w) {
  owner = w;
  prtPort.clear();
  prtDriver.clear();
  prtDevice.clear();
  return 0;
}

void CPrtObj::setPrtDriver(const std::string& port, const std::string& driver, const std::string& device) {
  prtPort = port;
  prtDriver = driver;
  prtDevice = device;
}

bool CPrtObj::deviceIs(const char* family) const {
  std::size_t n = std::strlen(family);
  // Clearing bit 0x20 makes letters compare without case: "e" (0x65) and "E" (0x45) both give
  // 0x45. The length test comes first so that a short device name is not read past its end.
  return prtDevice.size() >= n && std::equal(family, family + n, prtDevice.begin(),
                                             [](char a, char b) { return (a & ~0x20) == (b & ~0x20); });
}

// The flag is no member of this class, so the stop state is not kept per object.
bool CPrtObj::stopped() const { return bUserAbort1 != 0; }

std::unique_ptr<prt::PageSink> CPrtObj::openPrintJob(PrintChoice& choice, bool dialog) {
  return prn::openPrintJob(choice, owner ? owner->title : std::string(), dialog);
}

int CPrtObj::begPrt(double width, double length) {
  pagWidth = width;
  pagLength = length;
  PrintChoice choice;
  choice.fromPage = 1;
  choice.toPage = 9999;
  // A kept port skips the dialog. A printer chosen in the dialog is stored below, so later jobs of
  // this object go to it without asking.
  bool kept = !prtPort.empty();
  if (kept) choice.device = prtPort;
  job_ = openPrintJob(choice, !kept);
  if (!job_) return -1;
  if (!kept) {
    prtPort = choice.device;
    prtDriver = choice.driver;
    prtDevice = choice.family;
  }
  prt::Paper paper = prt::paperFor(width, length,
                                   orientation == 2 ? prt::Orientation::kLandscape : prt::Orientation::kPortrait,
                                   kept ? 0 : choice.queueDpiY);
  prt::BuilderRules rules;
  rules.integerHalving = true;
  rules.topMargin = topMargin;
  builder_ = std::make_unique<prt::PageBuilder>(paper, choice.dpiX, choice.dpiY, rules);
  builder_->setCodePage(cp::active());
  box_ = std::make_unique<CAbPrnt>();
  abBox = box_.get();
  box_->setName(owner ? owner->title : std::string());
  docStarted = 1;
  codes = prn::startCodes();
  curRow = lineNo;
  pageOpen = 0;
  pageClosed = 1;
  line_.clear();
  pagesOut_ = 0;
  lineTotal = 0;
  return 0;
}

void CPrtObj::StartPage() {
  if (!builder_ || pageOpen) return;
  builder_->beginPage(codes, pagesOut_ + 1);
  pageOpen = 1;
  pageClosed = 0;
  lineNo = 0;
  line_.clear();
  if (box_) box_->setCurPage(pagesOut_ + 1);
}

void CPrtObj::EndPage() {
  if (!builder_ || pageClosed) return;
  prt::Page page = builder_->takePage();
  pageOpen = 0;
  pageClosed = 1;
  // pagesOut_ counts finished pages, also those held back after a stop; StartPage therefore
  // announces pagesOut_ + 1.
  page.number = ++pagesOut_;
  // A stopped job prints no further page.
  if (job_ && !stopped()) job_->put(page);
  if (box_) box_->pump();
}

void CPrtObj::w4(int row, int col, const char* text, int) {
  if (text == nullptr) return;
  std::string_view t(text);
  if (!builder_) {  // no job open: kept in the line, not printed
    if (col < 0) col = 0;
    // The gap is filled with blanks: "AB" at column 5 of an empty buffer makes it 7 characters
    // long, five blanks and the text.
    if (lineBuf.size() < std::size_t(col) + t.size()) lineBuf.resize(std::size_t(col) + t.size(), ' ');
    lineBuf.replace(std::size_t(col), t.size(), t);
    return;
  }
  if (!pageOpen) StartPage();
  int v = 0;
  std::string_view piece;
  if (line_.place(codes, *builder_, col, t, v, piece)) builder_->text(row, v, piece);
}

int CPrtObj::advLin() {
  if (builder_ && !line_.endLine()) {  // a line of codes only takes no line
    builder_->restartLine();
    return lineNo;
  }
  line_.clear();
  // curRow keeps the line just ended and lineNo the next one: after three lines on a new page they
  // are 2 and 3.
  curRow = lineNo;
  ++lineNo;
  if (builder_) builder_->endLine(lineNo);
  ++lineTotal;
  return lineNo;
}

void CPrtObj::w4eject() {
  if (!builder_) return;
  if (!pageOpen) StartPage();  // an empty page
  EndPage();
  StartPage();
}

void CPrtObj::advPge() {
  w4eject();
  // Matters only when no job is open, since w4eject then returns at once; otherwise StartPage has
  // already set lineNo to 0.
  lineNo = 0;
}

void CPrtObj::endPrt() {
  if (!job_) return;
  // The open page must go out before finish, while job_ and builder_ still exist. A second endPrt
  // finds no job_ and does nothing.
  if (pageOpen) EndPage();
  job_->finish();
  job_.reset();
  builder_.reset();
  if (box_) box_->closeBox();
  box_.reset();
  abBox = nullptr;
  docStarted = 0;
}

int CPrtObj::getX(int col, int x, int) const { return builder_ ? builder_->xOf(col, x) : 0; }
int CPrtObj::getY(int row, int l, int) const { return builder_ ? builder_->yOf(row, l) : 0; }
