// Selecting open tables and index tags (see P0order.h).
#include "P0order.h"

#include <strings.h>

#include "P0glob.h"
#include "P0msg.h"

namespace {
// Finds a table or tag by its position, counted from 1, or by name, and hands it back to the
// caller. The select1 routines set the caller's variables, while the order1 routines also make the
// tag the table's selected one. Failed searches, except for an alias, go through raise.
constexpr const char* kSelf = "Source/P0order";

void raise(unsigned line, const char* rule) {
  cur_file = kSelf;
  cur_line = line;
  u0error(-999, rule);
}
}  // namespace

void select1(Code4* cb, Data4*& data, Tag4*& tag, int n, const char* source, unsigned line) {
  cur_file = source ? source : "";
  cur_line = line;
  if (code4numOpen(cb) == 0) return;  // nothing open: nothing to select, nothing to report
  Data4* d = code4dataFirst(cb);
  for (int k = 1; d && k < n; ++k) d = code4dataNext(cb, d);
  if (n < 1 || !d) {
    raise(106, "l!=k");
    return;
  }
  data = d;
  tag = d4tagDefault(d);
}

void select1(Code4* cb, Data4*& data, Tag4*& tag, const char* alias, const char* source,
             unsigned line) {
  cur_file = source ? source : "";
  cur_line = line;
  // An alias that is not open sets both variables to null without an error box, so the caller must
  // check data.
  data = code4data(cb, alias);
  tag = data ? d4tagDefault(data) : nullptr;
}

Tag4* order1(Data4* data, int n) {
  if (!data) return nullptr;
  if (n == 0) {
    d4tagSelect(data, nullptr);
    return nullptr;
  }
  if (d4numTags(data) == 0) return nullptr;
  // A negative n leaves t null and so ends in the error below; n = 2 takes one further step in the
  // loop.
  Tag4* t = n > 0 ? d4tagNext(data, nullptr) : nullptr;
  for (int k = 1; t && k < n; ++k) t = d4tagNext(data, t);
  if (!t) {
    raise(49, "beg_tag==NULL");
    return nullptr;
  }
  d4tagSelect(data, t);
  return t;
}

Tag4* order1(Data4* data, const char* name) {
  if (!data) return nullptr;
  Tag4* t = d4tagNext(data, nullptr);
  while (t && strcasecmp(t4alias(t), name ? name : "") != 0) t = d4tagNext(data, t);
  if (!t) {
    raise(71, "tag == NULL");
    d4tagSelect(data, nullptr);
    return nullptr;
  }
  d4tagSelect(data, t);
  return t;
}
