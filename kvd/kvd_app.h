// The program's start-up and end: the one engine instance of the process, the globals, the main
// menu's modal loop, and the clean-up after it.
#pragma once

#include "platform/term/terminal.h"
#include "platform/xbase/d4all.h"

namespace kvd {

// The program version ("1.00"), at most 5 characters: what the data folder's ELS_VER must hold.
const char* programVersion();

class CMenuApp {
 public:
  // The working folder is the data folder.
  explicit CMenuApp(term::Terminal& t) : terminal(t) {}
  // Start-up, the main menu until it closes, clean-up. Returns false, as the platform expects.
  bool InitInstance();
  // The steps of start-up before the menu and of the clean-up after it, on their own (benchmarks
  // and tests run them around a menu of their own).
  void startUp();
  void cleanUp();
  Code4 code;

 private:
  term::Terminal& terminal;
};

}  // namespace kvd
