// The one-record modules on the headless screen: a private data folder made with the table
// definitions, the module's entry run over a scripted terminal, every message box recorded with
// the screen under it, and the tables read back after the window has closed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "P0glob.h"
#include "kvd1.h"
#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/headless.h"
#include "posting_fixture.h"

class ModuleScreen : public PostingFolder {
 protected:
  void SetUp() override {
    PostingFolder::SetUp();
    boxes.clear();
    under.clear();
    last.clear();
    term = term::Headless(80, 24);
    default_dir = dir_;
    tmpfile_dir = dir_;
    qmt::Ui ui;
    ui.box = [this](const qmt::Box& b) {
      std::string t = cp::toUtf8(b.text);
      while (!t.empty() && t.back() == '\n') t.pop_back();
      boxes.push_back(t);
      under.push_back(term.screen().text());
      if (b.buttons == qmt::Buttons::ok) return qmt::IDOK;
      bool no = !answers.empty() && answers.front() == 'n';
      if (!answers.empty()) answers.erase(0, 1);
      return no ? qmt::IDNO : qmt::IDYES;
    };
    ui.key = [](int) { return -1; };
    ui.status = [](const std::string&) {};
    qmt::setUi(ui);
  }

  // Keys in a small notation: text is typed as it stands; <Enter> <Esc> <Tab> <S-Tab> <Up>
  // <Down> <Home> <End> <Del> <BS> <F1>..<F12> <^W> (Ctrl and a letter) name keys.
  void keys(std::string_view script) {
    using term::KeyCode;
    std::size_t i = 0;
    while (i < script.size()) {
      if (script[i] == '<') {
        std::size_t end = script.find('>', i);
        std::string name(script.substr(i + 1, end - i - 1));
        i = end + 1;
        if (name == "Enter") term.push(term::key(KeyCode::Enter));
        else if (name == "Esc") term.push(term::key(KeyCode::Esc));
        else if (name == "Tab") term.push(term::key(KeyCode::Tab));
        else if (name == "S-Tab") term.push(term::key(KeyCode::Tab, term::kShift));
        else if (name == "Up") term.push(term::key(KeyCode::Up));
        else if (name == "Down") term.push(term::key(KeyCode::Down));
        else if (name == "Home") term.push(term::key(KeyCode::Home));
        else if (name == "End") term.push(term::key(KeyCode::End));
        else if (name == "Del") term.push(term::key(KeyCode::Del));
        else if (name == "BS") term.push(term::key(KeyCode::Backspace));
        else if (name[0] == '^') term.push(term::ctrl(char(name[1])));
        else if (name[0] == 'F') term.push(term::fkey(std::stoi(name.substr(1))));
        else ADD_FAILURE() << "unknown key " << name;
        continue;
      }
      std::size_t next = script.find('<', i);
      if (next == std::string_view::npos) next = script.size();
      term.type(cp::fromUtf8(script.substr(i, next - i)));
      i = next;
    }
  }

  // Runs the module until the keys are used up (the window then closes) and reopens the given
  // tables for reading.
  void run(void (*entry)(Code4*, CWnd*), std::initializer_list<std::pair<int (*)(int, CodGeni*), const char*>> reread) {
    code4close(&cb);  // the module opens its own tables
    {
      term::App app(term);
      entry(&cb, nullptr);
      last = term.screen().text();
    }
    open(reread);
  }

  // The rows of a table, in record order, deleted ones left out: the given fields joined by "|",
  // texts without trailing blanks, numbers as plain numbers ("5", "8.5").
  std::vector<std::string> rows(const char* alias, const std::vector<const char*>& fields) {
    std::vector<std::string> out;
    Data4* d = table(alias);
    if (!d) return out;
    for (long r = 1; r <= d4recCount(d); ++r) {
      d4go(d, r);
      if (d4deleted(d)) continue;
      std::string row;
      for (const char* name : fields) {
        if (!row.empty()) row += "|";
        Field4* f = d4field(d, name);
        if (f4type(f) == 'N') {
          char n[32];
          std::snprintf(n, sizeof n, "%g", f4double(f));
          row += n;
        } else {
          std::string v = cp::toUtf8(f4str(f));
          row += v.erase(v.find_last_not_of(' ') + 1);
        }
      }
      out.push_back(row);
    }
    return out;
  }

  // Whether a text (UTF-8) stands on a screen, and the screen's row that holds it.
  static bool shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
  }

  // The screen row that holds a text (UTF-8), "" when none does.
  static std::string rowWith(const std::string& screen, const std::string& text) {
    std::size_t at = screen.find(text);
    if (at == std::string::npos) return "";
    std::size_t from = screen.rfind('\n', at), to = screen.find('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    return screen.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }

  term::Headless term{80, 24};
  std::string answers;             // 'y' / 'n' for the questions in order; Yes when used up
  std::vector<std::string> under;  // the screen when each box came up
  std::string last;                // the screen when the window closed
};
