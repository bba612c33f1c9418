// Expression values of records: FdEval and the shared parsed expression `expr`.
#pragma once

#include <string>

#include "platform/xbase/d4all.h"

// The value of an xBase expression on a table's current record, as text kept in the object.
class FdEval {
 public:
  // The value as text (its full length); "" when the expression cannot be parsed or evaluated.
  const char* eval(Data4* data, const char* text);
  const std::string& value() const { return value_; }

 private:
  std::string value_;
};

// Parses the text into the shared expression `expr`, freeing the previous one.
void e0parse2(Data4* data, const char* text);
// The shared expression on its table's current record as text (also in `result`); "" without one.
const char* e0string();
// The value of the expression on the current record, in a static buffer ("" when it cannot be
// parsed).
const char* e0eval2(Data4* data, const char* text);
// A relation on the master with one slave: the master expression's value is sought in the
// slave's tag. 0, or -1 when the expression does not parse on the master.
int x0relate(Data4* master, const char* masterExpr, Data4* slave, Tag4* slaveTag, int unused,
             Relate4*& relation);
// After the relation has positioned its slaves: a slave standing on a deleted record moves on
// past deleted records; when no live record of its key follows it stands at end of file, so
// its fields read blank.
void p0relate(Relate4* relation);
// Copies source into dest, at most as many characters as dest holds now.
void p0cpy(char* dest, const char* source);
