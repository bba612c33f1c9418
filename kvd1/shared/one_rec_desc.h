// What one one-record module says about itself: its window, its tables, its fields with the
// table fields they show, its prompts, its pick lists and its find-by-name command. The form
// (one_rec.h) runs every module from its descriptor; a module class adds only the hooks in which
// it differs (a field rule, a default on entering a field, a second table kept beside the first).
//
// Texts are UTF-8 as the source holds them; the form converts them (cp::tr) when it shows them.
#pragma once

#include <span>

class CodGeni;

namespace kvd1 {

// How a field's value meets its table field.
enum FieldFlag : unsigned {
  kUpper = 1,     // letters typed are forced to upper case
  kShowOnly = 2,  // shown from the record, never written by a save
  kDate = 4,      // the record holds CCYYMMDD, the screen "YY/MM/DD"
};

struct FieldDef {
  int row, col;
  char type;             // 'C' text, 'D' date ("YY/MM/DD"), 'N' number
  short width, decimals; // 'N': places; 'C': the input limit when above 0 (else the width)
  char attr;             // 'G' typed, 'L' locked (shown only)
  const char* kind;      // "CEDIT", "CBEDIT", "CCOMBO", "CBUTTON", "CHECK"
  const char* field = nullptr;  // the field of table 1 it shows and stores; none: never filled
  unsigned flags = 0;
  const char* mask = nullptr;
  std::span<const char* const> items = {};  // the items of a drop list, in order
  int fillFrom = -1;     // entering the field while it is blank copies this field's text
};

struct Prompt {
  int row, col;
  const char* text;
};

// A pick list of a field (Ctrl+F1 on it or its "..." button).
struct PickDef {
  int field;
  const char* table;      // alias of an open table
  const char* tag;
  const char* heads;      // column titles separated by "^"
  const char* rowExpr;    // the row: an expression on the table
  const char* take;       // the table field whose value a chosen row puts into the field
  int prefixField = -1;   // the list holds only rows whose key begins with this field's text
  bool missToTop = true;  // a typed code that begins no key starts the list at the first row
};

// Find by name: an answer box, then a pick list in name order from the first name that begins
// with the answer.
struct FindDef {
  int cmdId;              // 40055 customers, 40058 suppliers, 40057 sites, 40056 products
  const char* tag;        // the name order of table 1
  const char* title;      // the answer box's title
  const char* prompt;
  int width;              // the answer's width
  const char* heads;
  const char* rowExpr;
};

struct OneRecDesc {
  unsigned nID;            // window number (menu, keys, title string)
  const char* title;
  const char* moduleId;    // into cur_id; nullptr: the window keeps the id it finds
  const char* source;      // the source name of the module's record access
  std::span<int (*const)(int, CodGeni*)> checks;  // table definitions run at creation
  std::span<const char* const> tables;            // opened in order; the first is table 1
  int keyEnd;              // the last key field (modify mode starts after it)
  int codeField;           // the field whose leaving runs the code rules; -1 none
  std::span<const FieldDef> fields;
  std::span<const Prompt> prompts;
  std::span<const PickDef> picks = {};
  const FindDef* find = nullptr;
  bool openOnFirst = false;  // the window opens on the first record instead of the last
};

}  // namespace kvd1
