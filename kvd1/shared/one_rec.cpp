// The one-record module run from its descriptor (see one_rec.h).
#include "shared/one_rec.h"

#include <cstring>

#include "Msg_box.h"
#include "P0cdate.h"
#include "P0expr.h"
#include "P0glob.h"
#include "P0msg.h"
#include "P0tmpmk.h"
#include "Win_list.h"
#include "platform/codepage/codepage.h"

namespace kvd1 {
namespace {

// Pads with blanks and also cuts: "A1" at width 4 gives "A1  ", "ABCDE" gives "ABCD". A negative
// width counts as zero.
std::string padded(std::string s, int width) {
  s.resize(std::size_t(width > 0 ? width : 0), ' ');
  return s;
}

// The name part of a source path ("Kvd\\cus_mast\\cus_mast" gives "cus_mast"), at most 13 bytes.
std::string sourceName(const char* source) {
  std::string s = source ? source : "";
  std::size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  return s.substr(0, 13);
}

}  // namespace

// The descriptor is held by reference and must outlive the window. Fields and tables do not exist
// yet; Create1 makes them.
OneRec::OneRec(const OneRecDesc& d, Code4* code, term::Window* parent)
    : WinInpt(d.nID, parent, 80, 20, 9, 5, 4, d.nID), desc(d) {
  assignCb(code);
  srcName = d.source;
  if (d.moduleId) cur_id = std::string(d.moduleId).substr(0, 3);
  Cdate built;
  // __DATE__ is the day this source was compiled, so the stamp does not follow changes made in a
  // module's own source.
  built.init(__DATE__, "MMM DD CCYY");
  compiler_day = built.cFormat();
  compiler_time = __TIME__;
  module_name = sourceName(d.source);
}

// Inside a destructor the call reaches OneRec::free even when a module overrides it; runModule
// therefore calls free on the whole object first, and freed_ makes this second call do nothing.
OneRec::~OneRec() { free(); }

int OneRec::Create1() {
  // A title already set for this window number wins over the descriptor's.
  if (WinFram::getString(desc.nID).empty()) WinFram::setString(desc.nID, cp::tr(desc.title));
  WinInpt::Create1();
  r0mast = nullptr;
  keyEnd = desc.keyEnd;
  thouFlag = 1;
  fidPad = 6;
  curFid = -1;
  curMode = 0;
  chkAll = 0;
  lastKey = 0;
  if (desc.find) addTool(desc.find->cmdId, term::fkey(5), cp::tr("查詢"));
  addCommands();
  // The fields must exist before a record is loaded, since getVar writes into numbers_ and fids_
  // by descriptor index.
  intFid();
  return startUp();
}

void OneRec::intFid() {
  const std::size_t n = desc.fields.size();
  // The three vectors get their final size before pointers into them are taken. Resizing one later
  // would leave the field records pointing at freed memory; a short string even keeps its
  // characters inside the vector element.
  fids_.assign(n, scrfid_st{});
  texts_.assign(n, std::string());
  numbers_.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const FieldDef& d = desc.fields[i];
    void* value = nullptr;
    if (d.type == 'N') {
      value = &numbers_[i];
    } else {
      // For text, decimals above zero is the input limit: width 8 with decimals 4 gives a 5-byte
      // buffer, width 30 with 0 gives 31. A button of width 0 still gets its terminator byte.
      const int limit = d.type == 'C' && d.decimals > 0 ? d.decimals : d.width;
      texts_[i].assign(std::size_t(limit) + 1, '\0');  // the size never changes: data() stays put
      value = texts_[i].data();
    }
    fids_[i] = fid(d.row, d.col, d.type, d.width, d.decimals, d.attr, value, d.kind, d.mask);
  }
  setFields(fids_.data(), int(n));
  for (int i = 0; i < int(n); ++i) Wg4(i);
}

// Stops at the first check that does not return 0 and hands that result back; the data folder is
// made current again in either case.
int OneRec::chkFil() {
  int r = 0;
  for (auto check : desc.checks)
    if ((r = check(0, this)) != 0) break;
  ch_dir(default_dir.c_str());
  return r;
}

// A table that fails to open ends the walk with -1. Those opened before it stay open until free
// closes them.
int OneRec::useDat() {
  for (const char* name : desc.tables)
    if (net_use2(name, srcName, __LINE__) != 0) return -1;
  select2(1, srcName, __LINE__);
  table1_ = cur_data;
  saveData();
  return 0;
}

std::string OneRec::text(int i) {
  scrfid_st* f = fidAt(i);
  return f ? f->trimmed() : std::string();
}

void OneRec::setText(int i, std::string_view t) {
  if (scrfid_st* f = fidAt(i)) f->setText(t);
}

// Returns a reference, so callers can assign through it. For a field that is no number it refers
// to a spare value reset to 0 on each call, and an assignment there reaches no field.
double& OneRec::number(int i) {
  scrfid_st* f = fidAt(i);
  return f && f->type == 'N' ? *f->number() : (noNumber_ = 0);
}

// At an edge nothing changes, and with no record just curRec is cleared. Fields without a table
// field keep what they held.
void OneRec::getVar() {
  if (edgeTest() != 0) return;
  d0select(table1_);
  if (noRecord()) {
    curRec = 0;
    return;
  }
  curRec = d4recNo(table1_);
  for (std::size_t i = 0; i < desc.fields.size(); ++i) {
    const FieldDef& d = desc.fields[i];
    Field4* f = d.field ? d4field(table1_, d.field) : nullptr;
    if (!f) continue;
    if (d.type == 'N') {
      numbers_[i] = f4double(f);
    } else if (d.flags & kDate) {
      // f4ptr points into the record buffer, where a field has no terminator, so the length has to
      // come from f4len.
      Cdate day(std::string(f4ptr(f), std::size_t(f4len(f))).c_str());
      fids_[i].setText(day.cFormat());
    } else {
      fids_[i].setText(std::string_view(f4ptr(f), std::size_t(f4len(f))));
    }
  }
}

// Writes into whatever record of table 1 is current: it neither seeks nor appends, so the caller
// must have positioned the table. Fields marked kShowOnly are passed over.
void OneRec::repVar() {
  d0select(table1_);
  for (std::size_t i = 0; i < desc.fields.size(); ++i) {
    const FieldDef& d = desc.fields[i];
    Field4* f = d.field && !(d.flags & kShowOnly) ? d4field(table1_, d.field) : nullptr;
    if (!f) continue;
    if (d.type == 'N') {
      f4assignDouble(f, numbers_[i]);
    } else if (d.flags & kDate) {
      Cdate day;
      day.cAssign(fids_[i].text(), 0, 0);
      f4assign(f, day.str());
    } else {
      f4assign(f, padded(fids_[i].text(), f4len(f)).c_str());
    }
  }
  d4write(table1_, -1);
}

// Joins the fields from 0 up to the code field, each padded to its input limit, and skips buttons.
// Limits 4 and 3 with "A1" and "B" give "A1  B  "; without the padding the second part would slide
// left and match nothing.
void OneRec::getStr1() {
  keyStr1.clear();
  for (int i = 0; i <= desc.codeField; ++i) {
    const FieldDef& d = desc.fields[std::size_t(i)];
    if (d.field) keyStr1 += padded(fids_[std::size_t(i)].text(), fids_[std::size_t(i)].limit());
  }
}

// The same key taken from the stored record at full field lengths. It can equal getStr1's only
// where each input limit is the length of its table field.
void OneRec::getStr2() {
  keyStr2.clear();
  if (!table1_ || noRecord()) return;
  for (int i = 0; i <= desc.codeField; ++i)
    if (const char* name = desc.fields[std::size_t(i)].field)
      if (Field4* f = d4field(table1_, name)) keyStr2.append(f4ptr(f), std::size_t(f4len(f)));
}

bool OneRec::seekKey() {
  d0select(table1_);
  order(desc.tables[0]);
  getStr1();
  return seek2(keyStr1.c_str(), srcName, __LINE__) == 0;
}

void OneRec::showCurrent() {
  loadCur();
  updModStr(0);
}

void OneRec::say2(const char* line1, const std::string& line2) {
  msg(0, cp::tr(line1).c_str(), line2.c_str(), nullptr);
}

int OneRec::codeRule() {
  // The seek runs in every mode and moves table 1. The cases that show a record rely on it
  // standing on the one found.
  const bool found = seekKey();
  switch (curMode) {
    case 1:
      if (found) {
        say("此為存在資料!");
        showCurrent();
        return 1;
      }
      if (text(desc.codeField).empty()) {
        say("代號,不得空白!");
        return 1;
      }
      return 0;
    case 2:
      if (!found) {
        say("查無此代號!");
        return 1;
      }
      showCurrent();
      return 0;
    case 3:
      if (found) return 0;
      say("不存在資料,不得修改!");
      return 1;
    case 4:
      if (!found) return 0;
      say("此為已存在代號,不得拷備!");
      return 1;
    case 5:
      if (!found) return 0;
      say("目的號已存在,不得改號!");
      return 1;
    default:
      return 0;
  }
}

void OneRec::scrGet(int i) {
  scrfid_st* f = fidAt(i);
  if (!f) return;
  const FieldDef& d = desc.fields[std::size_t(i)];
  // In the partner windows the short name is filled this way from field 2, the company name.
  if (d.fillFrom >= 0 && f->trimmed().empty())
    if (scrfid_st* from = fidAt(d.fillFrom)) f->setText(from->text());
  setFidText(i, 1);
  // A value put in by the program must not count as typed.
  f->changed = 0;
}

int OneRec::chkFid(int i) {
  getFidText(i);
  if (i < 0) return 0;
  // Going back over fields checks nothing, save a return to the first field; a save checks all.
  if (!chkAll && (lastKey == int(term::KeyCode::Up) || (curFid < i && curFid != 0))) return 0;
  w4clear();
  int refused = fieldRule(i);
  // The code rules run after the module's own rule has accepted the field, so one leave gives at
  // most one of the two refusals.
  if (refused == 0 && i == desc.codeField) refused = codeRule();
  if (!chkAll) dspFid(1);
  d0select(table1_);
  return refused;
}

int OneRec::runList(Data4* t, const char* heads, const char* rowExpr, int mode) {
  d0select(t);
  // The parsed expression is shared: winDat evaluates it for the rows while the list is open, and
  // it is freed and cleared once the list closes.
  e0parse(rowExpr);
  pickMode = mode;
  WinList list(this, cp::tr(heads).c_str(), WinFram::winDatBack);
  int r = list.DoModal();
  if (expr) {
    expr4free(expr);
    expr = nullptr;
  }
  return r;
}

int OneRec::runPick(const PickDef& pick) {
  const int i = pick.field;
  getFidText(i);
  if (scrfid_st* f = fidAt(i); f && f->control) setFocus(f->control);
  Data4* t = table(pick.table);
  if (!t) return -1;
  // The list may run over table 1 itself, so the tag found here is put back before the form goes
  // on browsing.
  Tag4* was = d4tagSelected(t);
  d0select(t);
  order(pick.tag);
  std::string prefix;
  if (pick.prefixField >= 0) {
    scrfid_st* p = fidAt(pick.prefixField);
    prefix = padded(p ? p->text() : "", p ? p->limit() : 0);
    prefixField_ = desc.fields[std::size_t(pick.prefixField)].field;
    std::snprintf(range_key, sizeof range_key, "%s", prefix.c_str());
  }
  const std::string typed = text(i);
  // With prefix "A1  " and typed "03" the seek is for "A1  03"; on a miss the list starts at the
  // first "A1  " row, or at the top without a prefix. If missToTop is off, it starts where the
  // failed seek left the table.
  if (seek2((prefix + typed).c_str(), srcName, __LINE__) != 0 && pick.missToTop) {
    if (prefix.empty()) top2(srcName, __LINE__);
    else seek2(prefix.c_str(), srcName, __LINE__);
  }
  int r = runList(t, pick.heads, pick.rowExpr, pick.prefixField >= 0 ? 2 : 1);
  if (r == 1)
    if (Field4* v = d4field(t, pick.take)) setText(i, std::string_view(f4ptr(v), std::size_t(f4len(v))));
  d4tagSelect(t, was);
  d0select(table1_);
  if (r == 1) {
    setFidText(i, 1);
    afterPick(i);
    OnKeyDown(term::key(term::KeyCode::Enter));  // the field is checked and the cursor moves on
  }
  return r;
}

void OneRec::plist(int i) {
  for (const PickDef& p : desc.picks)
    if (p.field == i) {
      runPick(p);
      return;
    }
}

int OneRec::winDat(std::string& buf) {
  buf = e0string();
  return 1;
}

// Gives 0 while the row belongs to the list, 1 past its end and -1 without an engine. Mode 2
// compares the leading bytes with range_key, blanks included, so "A1  " does not let "A10 " in.
int OneRec::chkOvr(int mode) {
  if (!cb) return -1;
  if (mode != 1 && mode != 2) return 0;
  if (!cur_data || d4eof(cur_data) || d4bof(cur_data)) return 1;
  if (mode == 2) {
    Field4* f = d4field(cur_data, prefixField_.c_str());
    const std::size_t n = std::strlen(range_key);
    return f && std::strncmp(f4ptr(f), range_key, n) == 0 ? 0 : 1;
  }
  return 0;
}

void OneRec::preFidStyle(int i, unsigned& style) {
  if (desc.fields[std::size_t(i)].flags & kUpper) style |= ES_UPPERCASE;
}

void OneRec::afterCreateFid(int i) {
  const FieldDef& d = desc.fields[std::size_t(i)];
  scrfid_st* f = fidAt(i);
  if (d.items.empty() || !f) return;
  if (auto* combo = dynamic_cast<term::Combo*>(f->control))
    for (const char* item : d.items) combo->items.push_back(cp::tr(item));
}

void OneRec::dspScr(term::Canvas& dc) {
  Wsize(1);
  Wcolor(1);
  for (const Prompt& p : desc.prompts) Say(dc, p.row, p.col, cp::tr(p.text));
}

void OneRec::onCommand(int id) {
  if (desc.find && id == desc.find->cmdId) findByName();
  else WinInpt::onCommand(id);
}

// Asks again after a miss or an answer starting with a blank, and ends on a cancelled box or once
// a list has been shown.
void OneRec::findByName() {
  const FindDef& f = *desc.find;
  d0select(table1_);
  order(f.tag);
  bool chosen = false;
  for (;;) {
    std::string answer(std::size_t(f.width), ' ');
    CAnsMsg box(this);
    box.assignTitle(cp::tr(f.title).c_str());
    if (box.DoModal(cp::tr(f.prompt).c_str(), answer) != 1) break;
    if (answer.empty() || answer[0] == ' ') continue;
    while (!answer.empty() && answer.back() == ' ') answer.pop_back();
    d0select(table1_);
    if (seek2(answer.c_str(), srcName, __LINE__) != 0) {
      say("查無此資料!");
      continue;
    }
    chosen = runList(table1_, f.heads, f.rowExpr, 1) == 1;
    break;
  }
  d0select(table1_);
  // The name order must not stay selected, or browsing would follow names. Without a choice the
  // table also goes back to the record on the screen.
  order(desc.tables[0]);
  if (chosen) loadCur();
  else if (curRec > 0) go2(curRec, srcName, __LINE__);
}

void OneRec::free() {
  if (freed_) return;
  // Set before the work starts, so the calls from OnDestroy, runModule and the destructor clean up
  // once between them.
  freed_ = true;
  for (int i = 0; i < fidCount; ++i) dropFid(i);
  setFields(nullptr, 0);
  closeModuleTables();
  table1_ = nullptr;
}

void OneRec::OnDestroy() {
  WinInpt::OnDestroy();
  free();
}

}  // namespace kvd1
