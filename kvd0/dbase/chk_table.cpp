// The mechanism behind every table definition (chk_<word>).
//
// Steps, the same for every table:
//   1. mode 1: every open of this call is exclusive.
//   2. the start text "檢查 NAME ".
//   3. data file missing: create it (exclusive create, never over an existing file of any case),
//      then its production index from the tag list, replacing an old index file of the table.
//   4. otherwise open the table (shared in mode 0, exclusive in mode 1).
//   5./6. index file missing: reopen exclusively, build the index, run the table's seeding hook.
//   7. close the table.
//   8. mode 1: open it again exclusively; it becomes the context's current table and tag.
//   9. the access mode is shared again on every return.
// Existing tables are checked for existence only: their fields and tags are not compared.
#include "chk_table.h"

#include <string>

#include "CodGeni.h"
#include "P0mov.h"
#include "platform/codepage/codepage.h"
#include "platform/xbase/file4.h"

namespace {

std::string startText(const TableDef& def) {
  return cp::tr("檢查 ") + def.name + " ";
}
std::string makeText(const TableDef& def, const char* what, const char* ext) {
  return cp::tr(what) + def.name + ext + cp::tr(" 產生中!");
}

// One call of a definition: the engine settings it changes are put back by the destructor.
class Check {
 public:
  Check(const TableDef& def, int mode, CodGeni* ctx)
      : def_(def), exclusive_(mode == 1), ctx_(ctx), cb_(ctx->codeBase()) {}
  ~Check() {
    closeTable();
    code4accessMode(cb_, OPEN4DENY_NONE);
  }
  Check(const Check&) = delete;
  Check& operator=(const Check&) = delete;

  int run() {
    if (exclusive_) code4accessMode(cb_, OPEN4DENY_WRITE);
    ctx_->w4(startText(def_).c_str());
    const std::string dbf = std::string(def_.name) + ".DBF";
    const std::string cdx = std::string(def_.name) + ".CDX";
    if (!xb_os::existsCaseless(dbf)) {
      if (create(dbf) != 0) return -1;
    } else {
      if (open(__LINE__) != 0) return -1;
      if (!xb_os::existsCaseless(cdx) && rebuildIndex() != 0) return -1;
    }
    ctx_->w4clear();
    closeTable();
    if (exclusive_) return openForCaller();
    return 0;
  }

 private:
  // The data file is created exclusively (the engine's safety refuses a file that exists under
  // any case of its name, so a file a share hid for a moment is never overwritten).
  int create(const std::string& dbf) {
    ctx_->w4clear();
    ctx_->w4(makeText(def_, "資料檔  ", ".DBF").c_str());
    code4accessMode(cb_, OPEN4DENY_WRITE);
    const int oldSafety = code4safety(cb_, 1);
    data_ = d4create(cb_, dbf.c_str(), def_.fields, nullptr);
    code4safety(cb_, oldSafety);
    if (data_ == nullptr) return -1;
    // An old index file of the table's name, in whatever case, goes first, so that the new
    // table's index carries the table's own name; the new table is held exclusively meanwhile.
    const std::string old = xb_os::findCaseless(std::string(def_.name) + ".CDX");
    if (!old.empty() && xb_os::current().remove(old) < 0) return -1;
    if (buildIndex() != 0) return -1;
    ctx_->w4clear();
    return 0;
  }

  int rebuildIndex() {
    closeTable();
    code4accessMode(cb_, OPEN4DENY_WRITE);
    if (open(__LINE__) != 0) return -1;
    ctx_->w4clear();
    ctx_->w4(makeText(def_, "索引檔  ", ".CDX").c_str());
    if (buildIndex() != 0) return -1;
    if (def_.afterReindex != nullptr && def_.afterReindex(data_, def_) != 0) return -1;
    ctx_->w4clear();
    return 0;
  }

  int buildIndex() {
    code4safety(cb_, 0);
    Index4* index = i4create(data_, nullptr, def_.tags);
    code4safety(cb_, 1);
    return index == nullptr ? -1 : 0;
  }

  int open(unsigned line) {
    Tag4* tag = nullptr;
    return net_use1(cb_, data_, tag, def_.name, def_.source, line) == 0 ? 0 : (data_ = nullptr, -1);
  }

  // The engine has no read-buffering switch for an exclusive open: the open needs no further
  // setting.
  int openForCaller() {
    code4accessMode(cb_, OPEN4DENY_WRITE);
    if (open(__LINE__) != 0) return -1;
    ctx_->d0select(data_);
    data_ = nullptr;  // the caller's now
    return 0;
  }

  void closeTable() {
    if (data_ != nullptr) d4close(data_);
    data_ = nullptr;
  }

  const TableDef& def_;
  const bool exclusive_;
  CodGeni* ctx_;
  Code4* cb_;
  Data4* data_ = nullptr;
};

}  // namespace

int chk_table(const TableDef& def, int mode, CodGeni* ctx) {
  if (ctx == nullptr || ctx->codeBase() == nullptr) return -1;
  Check check(def, mode, ctx);
  return check.run();
}
