// The items of the two menus and what each one runs: one table per menu, one row per command id
// from 400 on, in the order the menu adds them. A row gives the item's place and label, the name
// of the entry it calls, and the entry itself once its module is linked: a module that lands
// fills the function of its row and nothing else changes. An item whose entry is still empty
// answers with notBuilt(), a message box naming the entry.
#pragma once

#include <span>
#include <string>

#include "entries.h"

namespace kvd {

enum class Act {
  None,       // no item: the label reserves the id only
  Module,     // run(code, menu): a module, a report, the extension program or the backup
  Document,   // runDoc(code, menu, nullptr): the module opens at the last document of its kind
  Reports,    // the other-reports menu
};

struct MenuRow {
  int id;
  int row, col;
  const char* label;  // UTF-8; "&" before the mnemonic; "& " makes no button
  Act act;
  const char* entry;  // the entry's name, shown while it is not built
  void (*run)(Code4*, CWnd*) = nullptr;
  void (*runDoc)(Code4*, CWnd*, char*) = nullptr;
  bool checkVersion = true;  // the data-version check runs first (main menu only)

  bool built() const;  // the row can run (a function or a built-in action)
};

// The main menu (window 406) and the other-reports menu (440).
std::span<const MenuRow> mainMenuRows();
std::span<const MenuRow> reportMenuRows();
const MenuRow* findRow(std::span<const MenuRow> rows, int id);

// The message of an item whose module is not built yet (code-page text).
std::string notBuiltText(const char* entry);
void notBuilt(const char* entry);

// Runs a module or document row's entry; false when the row has none (nothing ran).
bool runEntry(const MenuRow& r, Code4* code, CWnd* menu);

}  // namespace kvd
