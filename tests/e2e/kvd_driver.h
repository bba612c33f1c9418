// Drives the main program kvd in a pseudo-terminal for the end-to-end tests of its modules: a
// GoogleTest fixture that makes a fresh temporary folder (HOME, XDG_CONFIG_HOME and the demo
// folder inside it), starts kvd there, opens a module from the main menu, waits for texts, answers
// boxes, leaves modes and modules and quits; and reads a table back with python3-dbfread.
//
// After a failed wait every helper returns at once, so a failing test ends without more time-outs.
// No print server answers (CUPS_SERVER names a missing socket): the print dialog offers the PDF
// file alone.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

using Rows = std::vector<std::string>;

inline const std::string kKvd = TB_BINARY_DIR "/kvd/kvd";
inline constexpr const char* kMenu = "1.系統參數設定......輸入";
inline constexpr const char* kBrowse = "I查詢";        // the key bar of browse mode
inline constexpr const char* kEditing = "Esc脫離 ^W";  // the key bar of a mode (save, or update)
inline constexpr int kWait = 10000;  // ms; the program under AddressSanitizer is slow to start
inline const std::string kEnter = "\r", kSave = "\x17";

inline std::string rep(std::string_view k, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += k;
  return s;
}

// a with the rows of b after them.
inline Rows plus(Rows a, const Rows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The output of a command line, lines without their ends.
inline Rows run(const std::string& cmd) {
  Rows out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[2048];
  while (fgets(line, sizeof line, p)) {
    std::string l = line;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    out.push_back(l);
  }
  pclose(p);
  return out;
}

// The rows of table in dir as python3-dbfread reads them (deleted rows left out), in record order
// or sorted: the fields joined by "|", texts without trailing blanks, whole numbers without decimals.
inline Rows dbfRows(const std::filesystem::path& dir, const std::string& table, const std::string& fields,
                    const std::string& where = "True", bool sorted = false) {
  const std::filesystem::path script = dir / "read.py";
  std::ofstream(script) << "import dbfread, sys\n"
                           "def s(v):\n"
                           "    if isinstance(v, float) and v == int(v): v = int(v)\n"
                           "    return str(v).rstrip()\n"
                           "rows = []\n"
                           "for r in dbfread.DBF(sys.argv[1], encoding='cp950', char_decode_errors='strict'):\n"
                           "    if not (" + where + "): continue\n"
                           "    rows.append('|'.join(s(r[f]) for f in sys.argv[2].split(',')))\n"
                           + (sorted ? "rows.sort()\n" : "") + "for x in rows: print(x)\n";
  Rows out = run("/usr/bin/python3 " + script.string() + " " + (dir / (table + ".DBF")).string() + " " + fields +
                 " 2>&1");
  std::filesystem::remove(script);
  return out;
}

// The text of a PDF file as pdftotext -layout gives it, without blanks (it spaces the wide glyphs out).
inline std::string pdfText(const std::filesystem::path& pdf) {
  std::string bare;
  for (const std::string& l : run("pdftotext -layout " + pdf.string() + " - 2>&1")) {
    for (char c : l)
      if (c != ' ') bare += c;
    bare += '\n';
  }
  return bare;
}

class KvdTest : public ::testing::Test {
 protected:
  // prefix names the temporary folder; cols is the terminal's width (30 rows).
  explicit KvdTest(std::string prefix = "kvd_e2e", int cols = 120) : prefix_(std::move(prefix)), cols_(cols) {}

  void SetUp() override {
    std::string tmpl = "/tmp/" + prefix_ + "_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    base = tmpl;
    demo = base / "demo";
    std::filesystem::create_directories(base / "config");
  }
  void TearDown() override {
    t.reset();
    std::filesystem::remove_all(base);
  }

  // Starts kvd on the demo folder (made at the first start) at the main menu.
  void start() {
    if (HasFatalFailure()) return;
    t = std::make_unique<Pty>(std::vector<std::string>{kKvd, "--no-splash", "--demo", demo.string()}, 30, cols_,
                              std::vector<std::string>{"XDG_CONFIG_HOME=" + (base / "config").string(),
                                                       "HOME=" + base.string(),
                                                       "CUPS_SERVER=" + (base / "no-cups").string()});
    ASSERT_TRUE(t->waitFor(kMenu, kWait)) << t->screen();
  }
  // From the main menu into a module by its item key; then the module's title and ready (its
  // browse mode's key bar, or a text it shows when ready).
  void open(const std::string& key, const std::string& title, const std::string& ready = kBrowse) {
    if (HasFatalFailure()) return;
    t->send(key);
    waitFor(title);
    waitFor(ready);
  }
  void send(const std::string& keys) {
    if (HasFatalFailure()) return;
    t->send(keys);
  }
  void waitFor(const std::string& text) {
    if (HasFatalFailure()) return;
    ASSERT_TRUE(t->waitFor(text, kWait)) << "waiting for " << text << "\n" << t->screen();
  }
  void waitGone(const std::string& text) {
    if (HasFatalFailure()) return;
    ASSERT_TRUE(t->waitGone(text, kWait)) << "waiting for " << text << " to go\n" << t->screen();
  }
  // Keys, then the box with text; Enter closes it.
  void expectBox(const std::string& keys, const std::string& text) {
    if (HasFatalFailure()) return;
    t->send(keys);
    waitFor(text);
    t->send(kEnter);
    waitGone(text);
  }
  // Keys in a mode that end on a refused field: its box with text, closed by Enter, leaves the
  // mode standing; Esc and Yes then go back to browse mode.
  void expectRefused(const std::string& keys, const std::string& text) {
    expectBox(keys, text);
    waitFor(kEditing);
    leaveMode();
  }
  // Keys that end with a save (or another step back to browse mode).
  void toBrowse(const std::string& keys) {
    if (HasFatalFailure()) return;
    t->send(keys);
    t->settle(200);
    waitFor(kBrowse);
  }
  // The save of a new slip opens the next one in add mode (its date field blank, blankDate shown);
  // Esc leaves it (asking when the window does) for browse mode.
  void saveNew(const std::string& keys = "", const std::string& blankDate = "日期: __/__/__") {
    if (HasFatalFailure()) return;
    t->send(keys + kSave);
    leaveAdd(blankDate);
  }
  // Esc leaves the next slip's add mode, once its blank date shows, for browse mode (answering
  // Yes when asked).
  void leaveAdd(const std::string& blankDate = "日期: __/__/__") {
    if (HasFatalFailure()) return;
    waitFor(blankDate);
    t->send(std::string(keys::Esc));
    for (int i = 0; i < 50 && !HasFatalFailure() && !t->waitFor(kBrowse, 200); ++i)
      if (t->screen().find("是否確定脫離?") != std::string::npos) {
        t->send("y");
        waitGone("是否確定脫離?");
      }
    waitFor(kBrowse);
  }
  // A command that asks (Yes) and then reports done; Enter closes the report.
  void answerYes(const std::string& keys, const std::string& question, const std::string& done) {
    if (HasFatalFailure()) return;
    t->send(keys);
    waitFor(question);
    t->send("y");
    waitFor(done);
    t->send(kEnter);
    waitGone(done);
  }
  // Esc in a mode asks; Yes goes back to browse mode.
  void leaveMode() {
    if (HasFatalFailure()) return;
    t->send(std::string(keys::Esc));
    waitFor("是否確定脫離?");
    t->send("y");
    waitGone("是否確定脫離?");
    waitFor(kBrowse);
  }
  // Esc leaves the module (browse mode) for the main menu.
  void leaveModule() {
    if (HasFatalFailure()) return;
    t->send(std::string(keys::Esc));
    waitGone("Esc脫離");
    waitFor(kMenu);
  }
  // Esc leaves the module (browse mode) and the program.
  void quit() {
    leaveModule();
    quitMenu();
  }
  void quitMenu() {
    if (HasFatalFailure()) return;
    t->send(std::string(keys::Esc));
    waitFor("是否確定脫離?");
    t->send("y");
    const int st = t->waitExit(kWait);
    ASSERT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << "\n" << t->screen();
  }
  // The rows of a table of the demo folder, in record order (see dbfRows).
  Rows rows(const std::string& table, const std::string& fields, const std::string& where = "True") {
    return dbfRows(demo, table, fields, where);
  }
  // The print dialog of a shown slip (F8, Yes) set to the PDF file path; Enter prints.
  void printToPdf(const std::filesystem::path& pdf) {
    send(keys::F(8));
    waitFor("是否列印?");
    send("y");
    printTo(pdf);
  }
  // The print dialog, once "是否列印?" was answered Yes: set to the PDF file pdf and printed.
  void printTo(const std::filesystem::path& pdf) {
    waitFor("PDF file");
    waitFor("檔案名稱:");
    send(std::string(keys::Tab) + pdf.string());
    waitFor(pdf.filename().string());
    send(kEnter);
    waitFor("列印完畢!");
    send(kEnter);
    waitGone("列印完畢!");
  }

  std::filesystem::path base, demo;
  std::unique_ptr<Pty> t;

 private:
  std::string prefix_;
  int cols_;
};

}  // namespace e2e
