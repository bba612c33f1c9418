/*
 * Runs a program on a pseudo-terminal and keeps its screen in a libvterm emulator, so that tests
 * can type keys and read what a user would see. Output reaches the emulator only through pump,
 * which the waiting methods call; the screen therefore stands still between waits, and a test has
 * to wait before it reads. The reading methods build on one another, from single cells to rows to
 * a text search. Key helpers only build the byte sequences that send then writes to the program.
 */
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace e2e {

namespace {

// The monotonic clock keeps deadlines right when the system time is changed.
long long nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Encodes one code point in one to four bytes. U+9032, for example, takes the three-byte branch
// and gives E9 80 B2.
std::string utf8(uint32_t u) {
  std::string s;
  if (u < 0x80) {
    s += char(u);
  } else if (u < 0x800) {
    s += char(0xC0 | (u >> 6)), s += char(0x80 | (u & 63));
  } else if (u < 0x10000) {
    s += char(0xE0 | (u >> 12)), s += char(0x80 | ((u >> 6) & 63)), s += char(0x80 | (u & 63));
  } else {
    s += char(0xF0 | (u >> 18)), s += char(0x80 | ((u >> 12) & 63));
    s += char(0x80 | ((u >> 6) & 63)), s += char(0x80 | (u & 63));
  }
  return s;
}

// The master side is non-blocking, so a full buffer shows as EAGAIN and is tried again after a
// millisecond. Any other error drops the rest silently, as happens when the program has ended.
void writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && (errno == EINTR || errno == EAGAIN)) {
      usleep(1000);
      continue;
    }
    if (w <= 0) return;
    p += w;
    n -= size_t(w);
  }
}

}  // namespace

// Its address is given to libvterm as the callback's user data, so it must live as long as the
// emulator. master is a copy of the descriptor that Pty owns and closes.
struct Pty::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int master = -1;
};

static void onOutput(const char* s, size_t len, void* user) {
  // The emulator's answers to the program's queries go back to the program.
  writeAll(static_cast<Pty::Impl*>(user)->master, s, len);
}

Pty::Pty(const std::vector<std::string>& argv, int rows, int cols, const std::vector<std::string>& env)
    : impl_(new Impl), rows_(rows), cols_(cols) {
  winsize ws{};
  ws.ws_row = (unsigned short)rows;
  ws.ws_col = (unsigned short)cols;
  // The size is passed at creation, so the program finds the right dimensions from its first
  // query.
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // putenv keeps the pointer it gets, hence the copy; execv replaces the process, so it needs no
    // freeing.
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so the first argument must be a path to the program.
    execv(args[0], args.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output that the
    // child inherited from the test process.
    _exit(127);
  }
  // pump reads until nothing is left, which would block on the last read without this flag.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  impl_->master = master_;
  impl_->vt = vterm_new(rows, cols);
  vterm_set_utf8(impl_->vt, 1);
  vterm_output_set_callback(impl_->vt, onOutput, impl_);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  // Full-screen programs usually draw on the alternate screen, which libvterm supports only when
  // it is enabled.
  vterm_screen_enable_altscreen(impl_->screen, 1);
  vterm_screen_reset(impl_->screen, 1);
}

// The program gets two seconds to end on SIGTERM before SIGKILL, and is reaped either way.
// waitExit still pumps output, so the emulator and the descriptor are released only afterwards.
Pty::~Pty() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGTERM);
    if (waitExit(2000) == -1) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (master_ >= 0) close(master_);
  if (impl_->vt) vterm_free(impl_->vt);
  delete impl_;
}

// Waits for output up to the timeout, then takes all there is. Returns false only once the
// terminal can no longer be read; a timeout with no output counts as true.
bool Pty::pump(int timeoutMs) {
  pollfd p{master_, POLLIN, 0};
  int n = poll(&p, 1, timeoutMs);
  if (n <= 0) return true;
  char buf[8192];
  for (;;) {
    ssize_t got = ::read(master_, buf, sizeof buf);
    if (got > 0) {
      vterm_input_write(impl_->vt, buf, size_t(got));
      continue;
    }
    if (got < 0 && errno == EAGAIN) return true;
    return false;  // EIO: the program has ended and the terminal is gone
  }
}

void Pty::send(std::string_view bytes) { writeAll(master_, bytes.data(), bytes.size()); }

// Looks before it waits, so text already on the screen succeeds at once, even with a timeout of 0.
bool Pty::waitFor(std::string_view text, int timeoutMs) {
  long long end = nowMs() + timeoutMs;
  int r, c;
  for (;;) {
    if (find(text, &r, &c)) return true;
    long long left = end - nowMs();
    if (left <= 0) return false;
    if (!pump(int(std::min(left, 50LL)))) {
      // The last output may have arrived in the same pump that found the end, so the screen is
      // searched once more.
      return find(text, &r, &c);
    }
  }
}

bool Pty::waitGone(std::string_view text, int timeoutMs) {
  long long end = nowMs() + timeoutMs;
  int r, c;
  for (;;) {
    if (!find(text, &r, &c)) return true;
    long long left = end - nowMs();
    if (left <= 0) return false;
    if (!pump(int(std::min(left, 50LL)))) return !find(text, &r, &c);
  }
}

// Pumps for the whole time even if output stops earlier, and returns early only when the terminal
// is gone.
void Pty::settle(int ms) {
  long long end = nowMs() + ms;
  for (long long left = ms; left > 0; left = end - nowMs())
    if (!pump(int(left))) return;
}

void Pty::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  winsize ws{};
  ws.ws_row = (unsigned short)rows;
  ws.ws_col = (unsigned short)cols;
  // The emulator is resized before the program is told, so that the redraw lands on a screen of
  // the new size.
  vterm_set_size(impl_->vt, rows, cols);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends the program SIGWINCH
}

// Returns the raw wait status, not the exit code: exit code 1 comes back as 256. A result of -1
// means the time ran out.
int Pty::waitExit(int timeoutMs) {
  if (exited_) return status_;
  long long end = nowMs() + timeoutMs;
  for (;;) {
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // A process can be reaped only once, so the status is kept for later calls and the
      // destructor learns that there is nothing left to kill.
      exited_ = true;
      status_ = st;
      return st;
    }
    if (nowMs() >= end) return -1;
    // Output is still taken in while waiting; otherwise a program with much to print could block
    // on a full terminal and never end.
    pump(20);
  }
}

Cell Pty::cell(int row, int col) const {
  Cell out;
  VTermScreenCell c;
  VTermPos pos{row, col};
  if (!vterm_screen_get_cell(impl_->screen, pos, &c)) return out;
  if (c.chars[0] == 0 || c.chars[0] == uint32_t(-1)) {
    // The right half of a wide character gives an empty text and a cell never written gives a
    // blank, so joined cells keep their columns.
    out.text = col > 0 && this->cell(row, col - 1).width == 2 ? "" : " ";
  } else {
    // A cell can hold a base character followed by combining marks, and all of them belong to its
    // text.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) out.text += utf8(c.chars[i]);
  }
  out.width = c.width;
  out.bold = c.attrs.bold;
  out.reverse = c.attrs.reverse;
  // Only palette colours are reported by index; the default colour and direct RGB values both give
  // -1.
  out.fg = VTERM_COLOR_IS_DEFAULT_FG(&c.fg) || !VTERM_COLOR_IS_INDEXED(&c.fg) ? -1 : c.fg.indexed.idx;
  out.bg = VTERM_COLOR_IS_DEFAULT_BG(&c.bg) || !VTERM_COLOR_IS_INDEXED(&c.bg) ? -1 : c.bg.indexed.idx;
  return out;
}

std::string Pty::row(int r) const {
  std::string s;
  for (int c = 0; c < cols_; ++c) {
    Cell x = cell(r, c);
    s += x.text;
    if (x.width == 2) ++c;  // its second column
  }
  return s;
}

std::string Pty::screen() const {
  std::string s;
  for (int r = 0; r < rows_; ++r) s += row(r) + "\n";
  return s;
}

// Searches row by row from the top, so text that wraps onto the next row is not found.
bool Pty::find(std::string_view text, int* row, int* col) const {
  for (int r = 0; r < rows_; ++r) {
    std::string s;
    std::vector<int> colOf;  // column of each byte of s
    for (int c = 0; c < cols_; ++c) {
      Cell x = cell(r, c);
      // Byte offsets and columns differ for non-ASCII text. With 進a the bytes map to columns 0, 0,
      // 0 and 2, so a search for a, found at byte 3, reports column 2.
      for (std::size_t i = 0; i < x.text.size(); ++i) colOf.push_back(c);
      s += x.text;
      if (x.width == 2) ++c;
    }
    std::size_t at = s.find(text);
    if (at != std::string::npos) {
      *row = r;
      *col = colOf[at];
      return true;
    }
  }
  return false;
}

namespace keys {

std::string F(int n, bool shift, bool ctrl) {
  // The xterm modifier parameter: 2 for Shift, 5 for Ctrl, 6 for both, and 1 for none, in which
  // case it is left out.
  int m = 1 + (shift ? 1 : 0) + (ctrl ? 4 : 0);
  // Indexed by the key number; the codes skip 16 and 22, so they cannot be computed by adding an
  // offset. Ctrl+F5 becomes ESC [15;5~.
  static const int tilde[] = {0, 0, 0, 0, 0, 15, 17, 18, 19, 20, 21, 23, 24};
  if (n >= 1 && n <= 4) {
    std::string fin(1, char('P' + n - 1));
    return m == 1 ? "\x1bO" + fin : "\x1b[1;" + std::to_string(m) + fin;
  }
  if (n < 5 || n > 12) return {};
  return "\x1b[" + std::to_string(tilde[n]) + (m == 1 ? "" : ";" + std::to_string(m)) + "~";
}

// Setting bit 0x20 makes both cases equal, so C and c both give byte 3. Only letters are
// meaningful here.
std::string Ctrl(char c) { return std::string(1, char((c | 0x20) - 'a' + 1)); }
std::string Alt(char c) { return std::string("\x1b") + c; }
// Takes positions from 0, while the SGR mouse report counts from 1 and puts the column first: row
// 0, column 4 is sent as 5;1. The final M is the press and m the release.
std::string Click(int row, int col) {
  std::string p = std::to_string(col + 1) + ";" + std::to_string(row + 1);
  return "\x1b[<0;" + p + "M\x1b[<0;" + p + "m";
}

}  // namespace keys

}  // namespace e2e
