// emp_form DATA_FOLDER: the employee test form in the terminal (the end-to-end test drives it).
#include <unistd.h>

#include <cstdio>

#include "P0glob.h"
#include "Win_fram.h"
#include "emp_form.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/tty.h"

// Exits with 2 for a missing or unusable folder and 1 for an unusable terminal.
int main(int argc, char** argv) {
  if (argc < 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: emp_form DATA_FOLDER\n");
    return 2;
  }
  default_dir = argv[1];
  term::Tty tty;
  if (tty.closed()) {
    std::fprintf(stderr, "emp_form: this terminal cannot be used (see $TERM)\n");
    return 1;
  }
  term::App app(tty);
  Code4 cb;
  d0init(cb);
  // 421 is the id EmpForm hands its frame, so the title is set before the form is built.
  WinFram::setString(421, cp::tr("21.員工資料建檔作業"));
  WinFram::setString(kIdleTextId, cp::tr("F10 功能表"));
  int r = EMP_FORM(&cb, nullptr);
  code4close(&cb);
  // A negative form result counts as a normal exit.
  return r < 0 ? 0 : r;
}
