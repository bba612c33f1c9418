// Start-up of the main program to its main menu, with the data-version check, on the demo data
// folder and on a folder of 1,000,000 movement lines.
//
//   BM_StartUpInProcess  engine and globals, resources, the main menu built and drawn once on a
//                        headless screen, the data-version check (SYS_MAST opened, record "01"
//                        read, every table closed), the clean-up
//   BM_StartUpProgram    the real program in a pseudo-terminal: exec until the menu's first label
//                        is on the terminal, then item 1 until its window's title (the check
//                        passed, the system parameters open) is on the terminal; manual time,
//                        splash off. Esc then back to the menu, outside the time
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "P0glob.h"
#include "dbase.h"
#include "demo.h"
#include "kvd_app.h"
#include "menus.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRowLen = 301;
fs::path base, demoDir, bigDir;

void run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}

// The demo folder with 1,000,000 workload rows in its MIO_MAST (17 tags), appended exclusively.
void makeBig() {
  if (fs::exists(bigDir / "MIO_MAST.DBF")) return;
  std::string error;
  const fs::path making = base / "mio_1m.making";
  fs::remove_all(making);
  if (kvd::makeDemoFolder(making.string(), kvd::programVersion(), &error) != 0) {
    std::fprintf(stderr, "demo folder: %s\n", error.c_str());
    std::exit(1);
  }
  const fs::path dat = base / "rows.dat";
  if (!fs::exists(dat)) run(std::string(TB_STARTUP_GEN) + " rows 1000000 " + dat.string());
  const fs::path old = fs::current_path();
  fs::current_path(making);
  Code4 cb;
  d0init(cb);
  code4accessMode(&cb, OPEN4DENY_RW);
  Data4* mio = d4open(&cb, "MIO_MAST");
  std::ifstream in(dat, std::ios::binary);
  std::string row(kRowLen, ' ');
  while (mio && in.read(row.data(), kRowLen)) {
    d4appendStart(mio, 0);
    std::memcpy(d4record(mio) + 1, row.data(), kRowLen);
    d4append(mio);
  }
  code4initUndo(&cb);
  fs::current_path(old);
  fs::rename(making, bigDir);
}

const fs::path& folderOf(int which) { return which == 0 ? demoDir : bigDir; }

// Blank globals, as a new process has them (start-up fills only blank ones).
void freshGlobals() {
  for (std::string* g : {&default_dir, &current_dir, &tmpfile_dir, &errlog1_dir, &server_dir}) *g = "  ";
}

void BM_StartUpInProcess(benchmark::State& state) {
  const fs::path& dir = folderOf(int(state.range(0)));
  const fs::path old = fs::current_path();
  bool passed = true;
  for (auto _ : state) {
    fs::current_path(dir);
    freshGlobals();
    term::Headless t(100, 30);
    kvd::CMenuApp app(t);
    app.startUp();
    {
      term::App a(t);
      kvd::Q00 menu(&app.code);
      menu.creMenu();
      a.redraw();
      passed = passed && menu.chkVer();
    }
    app.cleanUp();
  }
  fs::current_path(old);
  if (!passed) state.SkipWithError("the data-version check failed");
  state.SetLabel(dir.filename().string());
}

// Reads the program's output until it holds text; false after 10 s or when it ended.
bool readUntil(int fd, std::string& out, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buf[8192];
  while (out.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, std::size_t(n));
  }
  return true;
}

void BM_StartUpProgram(benchmark::State& state) {
  const fs::path& dir = folderOf(int(state.range(0)));
  const fs::path config = base / "config";
  fs::create_directories(config);
  for (auto _ : state) {
    winsize ws{};
    ws.ws_row = 30;
    ws.ws_col = 100;
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      execl(TB_KVD, TB_KVD, "--no-splash", dir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string out;
    bool ok = readUntil(master, out, "參數設定");
    if (ok) {
      out.clear();
      ok = write(master, "1", 1) == 1 && readUntil(master, out, "16.系統參數");
    }
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (ok) {  // the window closes and the menu is drawn again where it stood
      out.clear();
      ok = write(master, "\x1b", 1) == 1 && readUntil(master, out, "1.系統參數設定");
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(master);
    if (!ok) {
      state.SkipWithError("the menu, the window of item 1 or the menu after it did not show");
      break;
    }
  }
  state.SetLabel(dir.filename().string());
}

BENCHMARK(BM_StartUpInProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpProgram)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/bench_startup_XXXXXX";
  const char* keep = std::getenv("TB_STARTUP_DIR");
  base = keep ? fs::path(keep) : fs::path(mkdtemp(tmpl));
  fs::create_directories(base);
  base = fs::absolute(base);
  demoDir = base / "demo";
  bigDir = base / "mio_1m";
  std::string error;
  if (kvd::makeDemoFolder(demoDir.string(), kvd::programVersion(), &error) != 0) {
    std::fprintf(stderr, "demo folder: %s\n", error.c_str());
    return 1;
  }
  makeBig();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!keep) fs::remove_all(base);
  return 0;
}
