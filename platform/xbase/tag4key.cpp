// Keys and filters of a tag, evaluated on a record image.
//
// A key expression that is a plain concatenation of character fields (every key of the system)
// is copied straight from the record; any other expression goes through Expr4 on the table's
// record buffer. Both give the same bytes: the fields' own bytes, blank-padded. Number, date and
// date-time keys are the sortable 8-byte doubles of cdx_page.h (dates as Julian day numbers).
#include <cctype>
#include <cstring>

#include "platform/xbase/index4.h"

namespace {

std::string upperNoBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Puts a record image into the table's buffer for Expr4 and back again.
struct OnRecord {
  Data4* d4;
  const char* img;
  std::string saved;
  OnRecord(Data4* d, const char* record) : d4(d), img(record) {
    if (img != d4->record.data() && d4->record.size() >= d4->recWidth) {
      saved.assign(d4->record.data(), d4->recWidth);
      std::memcpy(d4->record.data(), img, d4->recWidth);
    }
  }
  ~OnRecord() {
    if (!saved.empty()) std::memcpy(d4->record.data(), saved.data(), d4->recWidth);
  }
};

}  // namespace

namespace xb_index {

// Chooses the copy plan and filter kind of a tag whose expressions are set.
void planKeys(Tag4* t, Data4* d4) {
  t->plan.clear();
  std::string text = t->exprSource;
  unsigned total = 0;
  bool ok = !text.empty();
  size_t start = 0;
  while (ok && start <= text.size()) {
    size_t plus = text.find('+', start);
    std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    std::string name = upperNoBlanks(part);
    const Field4* found = nullptr;
    for (const Field4& f : d4->fields)
      if (f.name == name) found = &f;
    if (!found || found->type != 'C' || name.find_first_of("()'\"-*/") != std::string::npos) {
      ok = false;
      break;
    }
    t->plan.push_back({found->offset, found->len});
    total += found->len;
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  if (!ok || total != t->keyLen || t->numeric) t->plan.clear();
  std::string f = upperNoBlanks(t->filterSource);
  t->filterKind = f.empty() ? 0 : (f == ".NOT.DELETED()" || f == "!DELETED()") ? 1 : 2;
}

int evaluate(Tag4* t, const char* record, std::string* key, bool useFilter) {
  Data4* d4 = t->index->data;
  if (!useFilter) {
  } else if (t->filterKind == 1) {
    if (record[0] == '*') return 0;
  } else if (t->filterKind == 2) {
    OnRecord on(d4, record);
    int r = expr4true(t->filter);
    if (r < 0) return r;
    if (r == 0) return 0;
  }
  key->resize(t->keyLen);
  char* out = key->data();
  if (!t->plan.empty()) {
    for (auto& [off, len] : t->plan) {
      std::memcpy(out, record + off, len);
      out += len;
    }
    return 1;
  }
  if (!t->expr) return error4describe(d4->codeBase, e4tagExpr, 0, "key expression missing", t->name.c_str(), nullptr);
  OnRecord on(d4, record);
  if (t->numeric) {
    int err = 0;
    double v = expr4double2(t->expr, &err);
    if (err < 0) return err;
    xb_cdx::encodeDouble(v, reinterpret_cast<uint8_t*>(out));
    return 1;
  }
  char* text = nullptr;
  int len = expr4vary(t->expr, &text);
  if (len < 0) return len;
  unsigned n = static_cast<unsigned>(len) < t->keyLen ? static_cast<unsigned>(len) : t->keyLen;
  if (n) std::memcpy(out, text, n);
  std::memset(out + n, ' ', t->keyLen - n);
  return 1;
}

}  // namespace xb_index
