/*
 * Drives a real terminal: output goes through curses, while input bytes bypass it and reach the
 * parser straight from the descriptor. The constructor sets up modes, signal handlers and mouse
 * reports, and the destructor takes them back. read() circles through the parser, poll and the
 * signal pipe until it has a key, the input ends or the deadline passes. The handlers talk to it
 * through a global pipe, so the code counts on one Tty at a time. present() draws the difference
 * from the screen it showed last, and a size change forces a full redraw.
 */
#include "platform/term/tty.h"

// Has to come before curses.h, which declares the wide-character calls used in present() only when
// this is set.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <cstring>

#include "platform/codepage/codepage.h"

namespace term {

namespace {

// Signals reach the input loop through a pipe: 1 for a resize, 2 for a request to end (SIGTERM),
// which ends the loops like the end of the input, so the terminal is restored on the way out.
int gWinchPipe[2] = {-1, -1};
struct sigaction gOldWinch, gOldTerm;
std::terminate_handler gOldTerminate = nullptr;

// Can interrupt any code, so it does no more than a write and puts errno back for whatever it
// interrupted. The write end is non-blocking, so a full pipe cannot hang the program here.
void onSignal(int sig) {
  int saved = errno;
  if (gWinchPipe[1] >= 0) {
    char c = sig == SIGWINCH ? 1 : 2;
    ssize_t r = ::write(gWinchPipe[1], &c, 1);
    (void)r;  // a full pipe already holds a wake-up
  }
  errno = saved;
}

// An uncaught exception ends the program without unwinding: give the terminal back first.
void onTerminate() {
  if (!isendwin()) endwin();
  if (gOldTerminate) gOldTerminate();
  std::abort();
}

// Loops because write may take only part of the text; on an error other than EINTR the rest is
// dropped.
void writeAll(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(std::size_t(n));
  }
}

// The code point of a UTF-8 glyph (the cells hold well-formed UTF-8 from the code-page layer).
wchar_t codePoint(std::string_view u) {
  if (u.empty()) return L' ';
  unsigned char b = static_cast<unsigned char>(u[0]);
  if (b < 0x80) return wchar_t(b);
  // The lead byte gives the length, and the mask below keeps its payload bits. For E2 82 AC, len
  // is 3 and the mask 0x0F, so v goes 0x2, 0x82, 0x20AC.
  int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  unsigned v = b & (0xFF >> (len + 1));
  for (int i = 1; i < len && std::size_t(i) < u.size(); ++i)
    v = (v << 6) | (static_cast<unsigned char>(u[std::size_t(i)]) & 0x3F);
  return wchar_t(v);
}

std::string base64(std::string_view in) {
  static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = unsigned(static_cast<unsigned char>(in[i])) << 16 |
                 unsigned(static_cast<unsigned char>(in[i + 1])) << 8 |
                 static_cast<unsigned char>(in[i + 2]);
    out += t[v >> 18], out += t[(v >> 12) & 63], out += t[(v >> 6) & 63], out += t[v & 63];
  }
  // One or two bytes are left: missing bits count as zero and '=' fills the group up to four. "M"
  // (0x4D) gives the indexes 19 and 16, hence "TQ==".
  if (i < in.size()) {
    unsigned v = unsigned(static_cast<unsigned char>(in[i])) << 16;
    if (i + 1 < in.size()) v |= unsigned(static_cast<unsigned char>(in[i + 1])) << 8;
    out += t[v >> 18], out += t[(v >> 12) & 63];
    out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

Tty::Tty(int inFd, int outFd, const char* termName) : in_(inFd), out_(outFd) {
  // ncursesw writes UTF-8 only under a UTF-8 locale.
  if (!setlocale(LC_CTYPE, "") || !strstr(setlocale(LC_CTYPE, nullptr), "UTF-8"))
    setlocale(LC_CTYPE, "C.UTF-8");
  // Duplicates, so that the fclose calls in the destructor leave the caller's descriptors open.
  inFile_ = fdopen(dup(in_), "r");
  outFile_ = fdopen(dup(out_), "w");
  scr_ = newterm(termName, outFile_, inFile_);
  // An unknown $TERM: the xterm descriptions fit every terminal emulator in use.
  for (const char* fallback : {"xterm-256color", "xterm"})
    if (!scr_ && !termName) scr_ = newterm(fallback, outFile_, inFile_);
  // With closed_ set, read() returns nullopt instead of waiting, and the null scr_ turns present()
  // and copyOut() into no-ops.
  if (!scr_) {
    closed_ = true;
    return;
  }
  set_term(scr_);
  raw();  // no signals, no flow control: Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+Z are keys
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  termios tio;
  if (tcgetattr(in_, &tio) == 0) {
    // ISTRIP would cut the top bit off UTF-8 bytes, and ICRNL would make Enter look the same as
    // Ctrl+J.
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | ISTRIP | ICRNL | INLCR | IGNCR);
    tio.c_cflag |= CS8;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    tcsetattr(in_, TCSANOW, &tio);
    // Makes these settings the program mode curses returns to; otherwise it would bring back the
    // modes it recorded earlier.
    def_prog_mode();
  }
  if (has_colors()) {
    start_color();
    colours_ = true;
  }
  if (pipe(gWinchPipe) == 0) {
    fcntl(gWinchPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(gWinchPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, &gOldWinch);
    sigaction(SIGTERM, &sa, &gOldTerm);
  }
  gOldTerminate = std::set_terminate(onTerminate);
  applySize();
  refresh();
  // Empties the stdio buffer first, because the next write goes to the descriptor directly and
  // would overtake it.
  fflush(outFile_);
  writeAll(out_, "\033[?1000h\033[?1006h");  // clicks as SGR mouse reports
}

Tty::~Tty() {
  std::set_terminate(gOldTerminate);
  // The old handlers come back before the pipe is closed, so a late signal cannot write to a
  // closed or reused descriptor.
  if (gWinchPipe[0] >= 0) {
    sigaction(SIGWINCH, &gOldWinch, nullptr);
    sigaction(SIGTERM, &gOldTerm, nullptr);
    close(gWinchPipe[0]);
    close(gWinchPipe[1]);
    gWinchPipe[0] = gWinchPipe[1] = -1;
  }
  if (scr_) {
    writeAll(out_, "\033[?1006l\033[?1000l");
    endwin();
    fflush(outFile_);
    delscreen(scr_);
  }
  if (inFile_) fclose(inFile_);
  if (outFile_) fclose(outFile_);
}

// The monotonic clock keeps the deadlines in read() right when the system time is changed.
std::int64_t Tty::nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Tty::applySize() {
  winsize ws{};
  if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols_ = ws.ws_col;
    rows_ = ws.ws_row;
    resizeterm(rows_, cols_);
  } else {
    getmaxyx(stdscr, rows_, cols_);
  }
  full_ = true;
}

// Pair 0, the terminal's default colours, stands in when there is no colour or the number is
// beyond what the terminal offers. Pairs are set up on first use: fg 7 on bg 1 is pair 1 + 56 + 1
// = 58.
short Tty::pairOf(const Attr& a) {
  if (!colours_) return 0;
  int pair = 1 + a.fg * 8 + a.bg;
  if (pair >= COLOR_PAIRS) return 0;
  static const short map[] = {COLOR_BLACK, COLOR_RED,     COLOR_GREEN, COLOR_YELLOW,
                              COLOR_BLUE,  COLOR_MAGENTA, COLOR_CYAN,  COLOR_WHITE};
  if (!pairMade_[std::size_t(pair)]) {
    init_pair(short(pair), map[a.fg & 7], map[a.bg & 7]);
    pairMade_[std::size_t(pair)] = true;
  }
  return short(pair);
}

void Tty::present(const Screen& s) {
  if (!scr_) return;
  bool all = full_ || shown_.cols() != s.cols() || shown_.rows() != s.rows();
  if (all) {
    clearok(stdscr, TRUE);
    shown_.resize(s.cols(), s.rows());
  }
  int rows = std::min(s.rows(), rows_), cols = std::min(s.cols(), cols_);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const Cell& cell = s.at(r, c);
      if (cell.cont) continue;  // drawn with its first half
      // A continuation cell is never drawn itself, so a change in it has to redraw the cell on its
      // left; hence the look at the right neighbour as well.
      if (!all && cell == shown_.at(r, c) &&
          (c + 1 >= cols || s.at(r, c + 1) == shown_.at(r, c + 1)))
        continue;
      attr_t at = A_NORMAL;
      if (cell.attr.style & kBold) at |= A_BOLD;
      if (cell.attr.style & kReverse) at |= A_REVERSE;
      if (cell.attr.style & kUnderline) at |= A_UNDERLINE;
      if (cell.attr.style & kDim) at |= A_DIM;
      wchar_t wch[2] = {codePoint(cell.ch), 0};
      cchar_t cc;
      setcchar(&cc, wch, at, pairOf(cell.attr), nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  shown_ = s;
  full_ = false;
  if (s.cursorRow() >= 0) {
    curs_set(1);
    move(s.cursorRow(), s.cursorCol());
  } else {
    curs_set(0);
  }
  refresh();
}

std::optional<Key> Tty::read(int timeoutMs) {
  std::int64_t deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
  for (;;) {
    // Comes before the closed_ test, so keys already parsed are still delivered after the input
    // has ended.
    if (std::optional<Key> k = parser_.next()) {
      // The terminal types UTF-8; the system's texts are code-page bytes.
      if (k->code == KeyCode::Char && static_cast<unsigned char>(k->text[0]) >= 0x80)
        k->text = cp::fromUtf8(k->text);
      return k;
    }
    if (closed_) return std::nullopt;
    std::int64_t now = nowMs();
    int wait = deadline < 0 ? -1 : int(std::max<std::int64_t>(deadline - now, 0));
    int release = parser_.msUntilRelease(now);
    // Sleeps until the caller's deadline or the moment the parser gives up held input, whichever
    // is sooner; a negative value means no limit from that side.
    if (release >= 0 && (wait < 0 || release < wait)) wait = release;
    pollfd fds[2] = {{in_, POLLIN, 0}, {gWinchPipe[0], POLLIN, 0}};
    int n = poll(fds, gWinchPipe[0] >= 0 ? 2 : 1, wait);
    if (n < 0 && errno != EINTR) {
      closed_ = true;
      continue;
    }
    // Without a pipe, poll is given one entry and fds[1].revents keeps its initial 0.
    if (n > 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      bool resized = false;
      for (ssize_t got; (got = ::read(gWinchPipe[0], drain, sizeof drain)) > 0;)
        for (ssize_t i = 0; i < got; ++i) drain[i] == 2 ? void(closed_ = true) : void(resized = true);
      if (closed_) continue;
      applySize();
      if (resized) return key(KeyCode::Resize);
      continue;
    }
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      ssize_t got = ::read(in_, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        closed_ = true;
        continue;
      }
      parser_.feed(std::string_view(buf, std::size_t(got)), nowMs());
      continue;
    }
    parser_.tick(nowMs());
    // Goes round again for input the tick released or the parser still holds, so it is not
    // reported as a time-out.
    if (parser_.ready() || parser_.holding()) continue;
    if (deadline >= 0 && nowMs() >= deadline) return std::nullopt;
  }
}

void Tty::copyOut(std::string_view utf8) {
  if (!scr_) return;
  fflush(outFile_);
  // Base64 keeps control bytes in the text from ending the sequence early; the BEL closes it.
  writeAll(out_, "\033]52;c;" + base64(utf8) + "\a");
}

}  // namespace term
