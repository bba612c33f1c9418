// Helpers for tests that print: a fresh temporary folder, running a program for its output, and
// the text of a PDF as pdftotext reads it, in the form of the text rendering.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/print/page.h"
#include "platform/print/text.h"

namespace print_test {

// A folder of its own, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "tbprint-test-XXXXXX").string();
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Standard output of a command line (run by /bin/sh); the exit status in status.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = ::pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// The lines of pdftotext read on the grid of 10 characters per inch (7.2 points a column), one
// "\f" after each page, trailing blanks and empty lines removed. pdftotext gives a glyph one
// column, so a two-column character stands followed by a blank.
inline std::string pdfText(const std::string& pdf) {
  std::string raw = run("timeout 60 /usr/bin/pdftotext -fixed 7.2 -enc UTF-8 '" + pdf + "' - 2>/dev/null");
  std::string out, line;
  auto flush = [&] {
    std::size_t e = line.find_last_not_of(' ');
    line.resize(e == std::string::npos ? 0 : e + 1);
    if (!line.empty()) out += line + "\n";
    line.clear();
  };
  for (char c : raw) {
    if (c == '\n') flush();
    else if (c == '\f') { flush(); out += '\f'; }
    else line += c;
  }
  flush();
  return out;
}

// The text rendering of pages in the same form: UTF-8, each two-byte character followed by a
// blank (its second column), empty lines removed, "\f" after each page.
inline std::string gridText(const std::vector<prt::Page>& pages) {
  std::string out;
  for (const prt::Page& p : pages) {
    for (const std::string& l : prt::textLines(p)) {
      if (l.empty()) continue;
      for (std::size_t i = 0; i < l.size();) {
        std::size_t n = cp::charLen(l, i);
        out += cp::toUtf8(l.substr(i, n), p.codePage);
        if (n == 2) out += ' ';
        i += n;
      }
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += '\n';
    }
    out += '\f';
  }
  return out;
}

}  // namespace print_test
