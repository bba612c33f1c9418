// kvd: the books of a small trading firm, in the terminal.
//
//   kvd                 starts in the working folder (the data folder)
//   kvd DIR             starts in the data folder DIR
//   kvd --demo DIR      makes DIR as a demo data folder when it does not exist, then starts in it
//   --no-splash         (with any of these) no splash banner at start
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Prog_dlg.h"
#include "demo.h"
#include "kvd_app.h"
#include "platform/term/tty.h"

namespace {

int usage(FILE* out) {
  std::fprintf(out,
               "usage: kvd [--no-splash] [DATA_FOLDER]\n"
               "       kvd [--no-splash] --demo DATA_FOLDER   (made as a demo data folder when it does not exist)\n");
  return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  bool demo = false, splash = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return usage(stdout);
    if (a == "--no-splash") {
      splash = false;
    } else if (a == "--demo" && !demo) {
      demo = true;
    } else if (!a.empty() && a[0] != '-' && folder.empty()) {
      folder = a;
    } else {
      return usage(stderr);
    }
  }
  if (demo && folder.empty()) return usage(stderr);
  if (demo) {
    std::string error;
    if (kvd::makeDemoFolder(folder, kvd::programVersion(), &error) != 0) {
      std::fprintf(stderr, "kvd: %s\n", error.c_str());
      return 1;
    }
  }
  if (!folder.empty() && chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "kvd: cannot use the data folder %s: %s\n", folder.c_str(), std::strerror(errno));
    return 1;
  }
  term::Tty tty;
  if (tty.closed()) {
    std::fprintf(stderr, "kvd: this terminal cannot be used (see $TERM)\n");
    return 1;
  }
  CSplashWnd::EnableSplashScreen(splash);
  kvd::CMenuApp app(tty);
  app.InitInstance();
  return 0;
}
