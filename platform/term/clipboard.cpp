/*
 * Keeps one shared text in a per-user cache file and also offers it to the running terminal. put
 * converts to UTF-8, sends the text to the terminal, then replaces the file; get reads the file
 * alone and converts back.
 */
#include "platform/term/clipboard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/codepage/codepage.h"
#include "platform/term/app.h"

namespace term::clipboard {

std::string file() {
  std::string base;
  // A variable that is set but empty counts as unset.
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::string(h) + "/.cache";
  } else {
    base = "/tmp";
  }
  return base + "/trading-books/clipboard";
}

bool put(std::string_view cpText) {
  std::string utf8 = cp::toUtf8(cpText);
  // Done before the file work, so the terminal gets the text even when put then returns false.
  if (App* app = App::current()) app->terminal().copyOut(utf8);
  std::string path = file();
  std::string dir = path.substr(0, path.rfind('/'));
  std::string parent = dir.substr(0, dir.rfind('/'));
  // mkdir makes one level at a time, so the parent comes first. The results are ignored because
  // the folders usually exist; a real failure shows when the file is opened.
  mkdir(parent.c_str(), 0700);
  mkdir(dir.c_str(), 0700);
  // Written beside and renamed, so a reader never sees half a text.
  std::string tmp = path + "." + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << utf8;
    if (!out.flush()) return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

std::string get() {
  std::ifstream in(file(), std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return cp::fromUtf8(s.str());
}

}  // namespace term::clipboard
