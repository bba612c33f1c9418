// The terminal layer's costs, through the real ncursesw output (written to /dev/null as an
// xterm-256color of 100 x 30) and the real input path (bytes through a pipe).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/edit.h"
#include "platform/term/static_text.h"
#include "platform/term/tty.h"

using namespace term;

namespace {

struct Rig {
  int pipeFd[2];
  int out;
  std::unique_ptr<Tty> tty;
  Rig() {
    setenv("LINES", "30", 1);
    setenv("COLUMNS", "100", 1);
    if (pipe(pipeFd) != 0) std::abort();
    out = open("/dev/null", O_WRONLY);
    tty = std::make_unique<Tty>(pipeFd[0], out, "xterm-256color");
  }
  ~Rig() {
    tty.reset();
    close(pipeFd[0]);
    close(pipeFd[1]);
    close(out);
  }
};

// A window that fills its whole grid with texts, half of them Chinese, changing every cell from
// one drawing to the next.
class Full : public Window {
 public:
  Full() : Window(100, 27) {
    for (int i = 1; i <= 8; ++i) commands().add(i, fkey(i), cp::tr("命令"));
    status().setText(0, cp::tr("狀態列"));
  }
  int turn = 0;
  void paint(Canvas& c) override {
    static const std::string a = cp::tr("中文測試") + "ABCDEFGH", b = "abcdefgh" + cp::tr("欄位示範");
    const std::string& t = (turn & 1) ? a : b;
    for (int r = 0; r < rows(); ++r)
      for (int col = 0; col + int(t.size()) <= cols(); col += int(t.size()))
        c.text(r, col, t, {Color((r + turn) % 8), Color((r + turn + 3) % 8), 0});
  }
};

void BM_FullRedraw100x30(benchmark::State& state) {
  Rig rig;
  App app(*rig.tty);
  Full w;
  app.openModeless(w);
  for (auto _ : state) {
    ++w.turn;
    app.redraw();
  }
  app.closeModeless(w);
}
BENCHMARK(BM_FullRedraw100x30)->Unit(benchmark::kMicrosecond);

void BM_KeyPressEndToEnd(benchmark::State& state) {
  Rig rig;
  App app(*rig.tty);
  Window w(100, 27);
  Edit e(2, 2, 40, 60);
  StaticText label(1, 2, cp::tr("名稱"));
  w.add(label);
  w.add(e);
  for (int i = 1; i <= 8; ++i) w.commands().add(i, fkey(i), cp::tr("命令"));
  app.openModeless(w);
  app.pump();
  bool type = true;
  for (auto _ : state) {
    // One key: its bytes read from the terminal, decoded, handled by the control, the idle
    // pass, and the screen redrawn and written.
    const char* k = type ? "\xe4\xb8\xad" : "\x7f";  // 中, then Backspace
    type = !type;
    if (write(rig.pipeFd[1], k, strlen(k)) < 0) std::abort();
    app.pump();
  }
  app.closeModeless(w);
}
BENCHMARK(BM_KeyPressEndToEnd)->Unit(benchmark::kMicrosecond);

double cpuMs() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// A window waiting one second for a key that never comes, ended by a timer: the CPU it used
// (its one drawing of the screen included).
void BM_IdleWaitOneSecond(benchmark::State& state) {
  Rig rig;
  App app(*rig.tty);
  struct Waiting : Window {
    using Window::Window;
    void onTimer(int) override { close(0); }
  } w(100, 27);
  for (auto _ : state) {
    app.startTimer(w, 1000, false);
    double before = cpuMs();
    app.runModal(w);
    state.counters["cpu_ms_per_idle_second"] = cpuMs() - before;
  }
}
BENCHMARK(BM_IdleWaitOneSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The wait alone: one read of the terminal with a one-second time-out and no input.
void BM_KeyReadTimeoutOneSecond(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    double before = cpuMs();
    auto k = rig.tty->read(1000);
    benchmark::DoNotOptimize(k);
    state.counters["cpu_ms_per_idle_second"] = cpuMs() - before;
  }
}
BENCHMARK(BM_KeyReadTimeoutOneSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
