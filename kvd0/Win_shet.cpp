// The sheet's storage of fields and lines, their addressing, and the values shown in and read
// from the one page of controls (see Win_shet.h). Scrolling and focus: Win_shet_scroll.cpp; the
// record commands: Win_shet_cmd.cpp.
#include "Win_shet.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "P0glob.h"
#include "P0msg.h"
#include "platform/codepage/codepage.h"

namespace {

// A field record in fidList, and the head of a line record in linList (the module's line
// follows it, aligned for any member type).
struct FidNode {
  // The link has to stay the first member: the list functions hand back the address of the link,
  // and it is cast straight to FidNode.
  LINK4 link;
  scrfid_st f;
};
// Rounds the link's size up to the strictest alignment: a link of 24 bytes with alignment 16 gives
// (24 + 15) / 16 * 16 = 32, so the module's line starts at byte 32.
constexpr std::size_t kLinHead =
    (sizeof(LINK4) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

// The pool gives raw memory, so both members are constructed in place; freeLines runs the field's
// destructor by hand before the pool goes.
FidNode* newFid(MEM4* pool) {
  void* p = mem4alloc(pool);
  if (!p) return nullptr;
  auto* n = static_cast<FidNode*>(p);
  new (&n->link) LINK4();
  new (&n->f) scrfid_st();
  return n;
}

}  // namespace

// Shows or reads field i through the control of slot s: the slot's record lends its control to
// the value of field i for the length of one frame call.
struct SlotView {
  SlotView(WinShet& w, int slot, int field) : rec(w.fidRec(slot)), fld(w.fidRec(field)) {
    // When the slot shows its own field, as on an unscrolled page, there is nothing to lend and
    // the destructor skips the restore as well.
    if (!rec || !fld || rec == fld) return;
    value = rec->value;
    changed = rec->changed;
    rec->value = fld->value;
    rec->changed = fld->changed;
  }
  ~SlotView() {
    if (!rec || !fld || rec == fld) return;
    // A change noted during the call is handed to the field before the slot gets its own value and
    // mark back; the other order would lose it.
    fld->changed = rec->changed;
    rec->value = value;
    rec->changed = changed;
  }
  SlotView(const SlotView&) = delete;
  SlotView& operator=(const SlotView&) = delete;
  scrfid_st* rec;
  scrfid_st* fld;
  void* value = nullptr;
  int changed = 0;
};

WinShet::WinShet(unsigned id, term::Window* parent, int cols, int rows, int pt, int num, int den, unsigned tb)
    : WinFram(id, parent, cols, rows, pt, num, den, tb) {
  srcName = "Win_shet";
  modePane = 2;
}

WinShet::~WinShet() { freeLines(); }

// The order matters: controls are dropped while their records can still be found by index, records
// are unlinked and destroyed next, and the pools go last because the links lie in their memory.
void WinShet::freeLines() {
  if (linBarAdded_) {
    remove(linBar);
    linBarAdded_ = false;
  }
  for (int s = 0; s < fidCount; ++s) dropFid(s);
  fidCount = 0;
  while (void* n = l4pop(&fidList)) static_cast<FidNode*>(n)->f.~scrfid_st();
  while (l4pop(&linList)) {
  }
  fidList.cachePos = linList.cachePos = -1;
  mem4release(fidPool);
  mem4release(linPool);
  fidPool = linPool = nullptr;
  allocLin = -1;
}

void WinShet::inClose() { cur_id = "  "; }

// ---- creation ---------------------------------------------------------------------------------

void WinShet::intPools(unsigned lineSize) {
  linSize = lineSize;
  // fidCount covers the head fields and one page of lines, not the whole sheet: 5 head fields and
  // 10 rows of 4 fields give 45. Only the head records are made here; those of the lines come from
  // intItm.
  fidCount = hedCount() + pageLins * linFids;
  int page = std::max(pageLins, 1);
  linPool = mem4create(cb, page, unsigned(kLinHead + std::max(lineSize, 1u)), page, 0);
  fidPool = mem4create(cb, std::max(fidCount, 1), sizeof(FidNode), std::max(page * linFids, 1), 0);
  if (!linPool || !fidPool) {
    cur_file = "Kvd0\\Win_shet";
    cur_line = __LINE__;
    u0error(-920);
    return;
  }
  for (int i = 0; i < hedCount(); ++i) {
    FidNode* n = newFid(fidPool);
    if (!n) {
      cur_file = "Kvd0\\Win_shet";
      cur_line = __LINE__;
      u0error(-920);
      return;
    }
    l4add(&fidList, &n->link);
  }
}

int WinShet::intLines() {
  // Starting at linTotal() adds only the lines still lacking. The controls follow once a whole
  // page of records exists, since there is one per slot.
  for (int l = linTotal(); l < pageLins; ++l) {
    if (intItm() < 0) return -1;
    allocLin = linTotal() - 1;
  }
  for (int s = 0; s < fidCount; ++s) Wg4(s);
  return 0;
}

// Measures the first line's records, so the lines must exist already. A field at column 60 of
// width 10 ends at 70 and puts the bar at column 71.
void WinShet::createLinBar(int id) {
  int H = hedCount();
  int right = 0, top = -1;
  for (int j = 0; j < linFids; ++j)
    if (scrfid_st* f = fidRec(H + j)) {
      int w = f->is("CBUTTON") ? 3 : f->is("CCOMBO") ? f->width + 2 : std::max<int>(f->width, 1);
      right = std::max(right, f->col + w);
      if (top < 0 || f->row < top) top = f->row;
    }
  linBar.row = std::max(top, 0);
  linBar.col = right + 1;  // one cell right of the line's last field
  linBar.height = std::max(pageLins * linRows, 1);
  linBar.id = id;
  linBar.page = std::max(pageLins, 1);
  linBar.onScroll = [this](int code) { OnVScroll(code); };
  if (!linBarAdded_) add(linBar);
  linBarAdded_ = true;
  setScrollLook();
}

// ---- fields and lines -------------------------------------------------------------------------

scrfid_st* WinShet::fidRec(int i) {
  if (i < 0 || i >= l4numNodes(&fidList)) return nullptr;
  return &static_cast<FidNode*>(l0seq(&fidList, i))->f;
}

void* WinShet::lineRec(int line) {
  if (line < 0 || line >= l4numNodes(&linList)) return nullptr;
  return static_cast<char*>(l0seq(&linList, line)) + kLinHead;
}

// Gives the line of field i, counted from 0. With 5 head fields and 4 per line, field 14 is on
// line (14 - 5) / 4 = 2. Head fields give 0 too, so callers must tell them apart.
int WinShet::getVstep(int i) const {
  int H = hedCount();
  return i < H || linFids <= 0 ? 0 : (i - H) / linFids;
}

int WinShet::getStep(int i) const { return getVstep(i) - (topLin - 1); }

int WinShet::getOff(int i) const {
  int H = hedCount();
  return i < H || linFids <= 0 ? i : H + (i - H) % linFids;
}

// Maps a field to the slot that shows it, or -1 when its line is off the page. With 5 head fields,
// 4 per line and topLin 3, field 14 is on screen row 0 and gets slot 5 + 0 + 1 = 6.
int WinShet::getWndScrt(int i) const {
  int H = hedCount();
  if (i < 0) return -1;
  if (i < H) return i;
  if (linFids <= 0) return -1;
  int r = getVstep(i) - (topLin - 1);
  if (r < 0 || r >= pageLins) return -1;
  return H + r * linFids + (i - H) % linFids;
}

int WinShet::wndToScrt(const term::Control* control) {
  if (!control) return -1;
  for (int s = 0; s < fidCount; ++s)
    if (scrfid_st* f = fidRec(s); f && f->control == control) return s;
  return -1;
}

// The reverse of getWndScrt: slot 6 with topLin 3 and 4 fields per line is field 2 * 4 + 6 = 14.
// Head slots and -1 come back unchanged.
int WinShet::getScr_t(const term::Control* control) {
  int s = wndToScrt(control);
  if (s < hedCount()) return s;
  return (topLin - 1) * linFids + s;
}

void WinShet::struCpy(scrfid_st* dst, const scrfid_st* src, int line) {
  if (!dst || !src) return;
  dst->row = src->row;
  // A line's rows follow each other; a column placed above the first line keeps its row.
  if (line < pageLins && linTpl && src->row >= linTpl[0].row) dst->row = src->row + linRows * line;
  dst->col = src->col;
  dst->type = src->type;
  dst->width = src->width;
  dst->decimals = src->decimals;
  dst->attr = src->attr;
  dst->value = src->value;
  dst->kind = src->kind;
  dst->id = src->id;
  dst->mask = src->mask;
}

void WinShet::intPtr(int i) {
  scrfid_st* f = fidRec(i);
  if (!f || !f->value) return;
  switch (f->type) {
    case 'N': *f->number() = 0.0; break;
    case 'D': f->setText("", true); break;
    case 'C':
      if (f->width == 0 || f->is("CBUTTON")) break;
      if (f->is("CCOMBO")) f->setText(" ", false);
      else f->setText("", true);
      break;
    default: break;
  }
}

void WinShet::intStep(int line) {
  int base = hedCount() + line * linFids;
  for (int j = 0; j < linFids; ++j) intPtr(base + j);
}

// Adds one line at the end, completely or not at all, and returns its index or -1. Both lists must
// grow together, because a field's line is worked out from its position alone. allocLin is left to
// the callers.
int WinShet::intItm() {
  if (!linTpl || !fidPool || !linPool || linFids <= 0) return -1;
  std::vector<FidNode*> got;
  for (int j = 0; j < linFids; ++j) {
    FidNode* n = newFid(fidPool);
    if (!n) break;
    got.push_back(n);
  }
  void* lin = got.size() == std::size_t(linFids) ? mem4alloc(linPool) : nullptr;
  if (!lin) {  // nothing half-made stays: the lines keep their places in fidList
    for (FidNode* n : got) mem4free(fidPool, n);
    return -1;
  }
  for (FidNode* n : got) l4add(&fidList, &n->link);
  l4add(&linList, new (lin) LINK4());
  int line = linTotal() - 1;
  int base = hedCount() + line * linFids;
  for (int j = 0; j < linFids; ++j) {
    scrfid_st* f = fidRec(base + j);
    struCpy(f, &linTpl[j], line);
    f->id = 400 + base + j;
  }
  // This has to come between the copying and the blanking: struCpy leaves the template's value
  // pointers in the records, and intStep writes through whatever they point at.
  stufPtr(line);
  intStep(line);
  return line;
}

int WinShet::addOne() {
  if (intItm() != -1) {
    allocLin = linTotal() - 1;
    return 1;
  }
  msg(0, cp::tr("記憶體不足,").c_str(), cp::tr("不得增加新列!").c_str(), nullptr);
  return 0;
}

// Frees no memory: the line's records move to the end of both lists, the lines below move up by
// one, and the moved line is blanked as the new last one. The number of lines stays the same.
void WinShet::delLine(int line) {
  int H = hedCount();
  if (line < 0 || line >= linTotal() || linFids <= 0) return;
  // The controls, rows and attributes stay with the screen rows.
  struct Slot {
    term::Control* control;
    int row;
    char attr;
  };
  std::vector<Slot> slots;
  for (int s = H; s < fidCount; ++s)
    if (scrfid_st* f = fidRec(s)) slots.push_back({f->control, f->row, f->attr});
  std::vector<LINK4*> moved;
  for (int j = 0; j < linFids; ++j) {
    // The same index is right on each turn, since removing a record moves the next one into its
    // place. The cached position is reset because it no longer matches the list.
    auto* n = static_cast<LINK4*>(l0seq(&fidList, H + line * linFids));
    l4remove(&fidList, n);
    fidList.cachePos = -1;
    moved.push_back(n);
  }
  for (LINK4* n : moved) l4add(&fidList, n);
  auto* ln = static_cast<LINK4*>(l0seq(&linList, line));
  l4remove(&linList, ln);
  l4add(&linList, ln);
  fidList.cachePos = linList.cachePos = -1;
  int total = fidTotal();
  // Ids follow the new positions. Records now within the first page take over the control, row and
  // attribute of their slot; those behind it must hold no control, or two records would claim the
  // same one.
  for (int i = H; i < total; ++i) {
    scrfid_st* f = fidRec(i);
    f->id = 400 + i;
    if (i < fidCount) {
      const Slot& s = slots[std::size_t(i - H)];
      f->control = s.control;
      f->row = s.row;
      f->attr = s.attr;
    } else {
      f->control = nullptr;
    }
  }
  intStep(linTotal() - 1);
}

// ---- shown and read values ----------------------------------------------------------------------

void WinShet::Wg4(int i) {
  int s = getWndScrt(i);
  if (s < 0) return;
  WinFram::Wg4(s);
  // A key that changes the control marks the field it shows now, not the slot's own.
  if (scrfid_st* f = fidRec(s); f && f->control)
    f->control->onChange = [this, s] {
      if (scrfid_st* g = fidRec(s < hedCount() ? s : (topLin - 1) * linFids + s)) g->changed = 1;
    };
}

void WinShet::setFidText(int i, int flag) {
  int s = getWndScrt(i);
  scrfid_st* r = fidRec(s);
  if (!r) return;
  if (isLine(i) && getVstep(i) > allocLin) {  // a line without storage shows empty
    double zero = 0.0;
    // One byte more than the limit, all zero, so the text is terminated. The buffer and zero are
    // local, which is why the slot's own pointer is put back before returning.
    std::string blank(std::size_t(std::max(r->limit(), 1)) + 1, '\0');
    if (r->is("CCOMBO")) blank[0] = ' ';
    void* was = r->value;
    r->value = r->type == 'N' ? static_cast<void*>(&zero) : static_cast<void*>(blank.data());
    WinFram::setFidText(s, 1);
    r->value = was;
    return;
  }
  SlotView v(*this, s, i);
  WinFram::setFidText(s, flag);
}

void WinShet::getFidText(int i) {
  if (i < 0) return;
  // The mark is used up by one skipped read; reading here would store the text of the line now
  // shown in the field of another line.
  if (scrolled == 1) {  // the control shows another line now
    scrolled = 0;
    return;
  }
  int s = getWndScrt(i);
  if (s < 0 || (isLine(i) && getVstep(i) > allocLin)) return;
  SlotView v(*this, s, i);
  WinFram::getFidText(s);
}

void WinShet::chkChang(int i) {
  int s = getWndScrt(i);
  if (s < 0 || (isLine(i) && getVstep(i) > allocLin)) return;
  SlotView v(*this, s, i);
  WinFram::chkChang(s);
}

// The attribute is set on the slot, so it holds for whichever line that screen row shows; a field
// off the page is ignored.
void WinShet::chgAttrib(int i, char attr) {
  int s = getWndScrt(i);
  if (s >= 0) WinFram::chgAttrib(s, attr);
}

void WinShet::afterScrGet(int i) {
  int s = getWndScrt(i);
  if (s >= 0) WinFram::afterScrGet(s);
}

void WinShet::setFidFocus(term::Control* control) {
  if (!control) return;
  if (control == focus()) {  // no focus notice comes: the control shows another field now
    // After scrolling, the same control can stand for another field: slot 6 is field 10 with
    // topLin 2 and field 14 with topLin 3 (5 head fields, 4 per line). fidChang is then called by
    // hand.
    if (getScr_t(control) != curFid) fidChang();
    return;
  }
  setFocus(control);  // the focus notice runs fidChang
}

void WinShet::dspFid(int onlyLocked) {
  befDspFid(onlyLocked);
  int H = hedCount();
  for (int i = 0; i < H; ++i)
    if (scrfid_st* f = fidRec(i); f && (!onlyLocked || f->attr == 'L')) setFidText(i, 1);
  for (int l = topLin - 1; l < topLin - 1 + pageLins; ++l) {
    if (l > allocLin) {
      if (intItm() < 0) return;
      allocLin = linTotal() - 1;
    }
    for (int j = 0; j < linFids; ++j) {
      int i = H + l * linFids + j;
      // The lock is looked up in the slot, where chgAttrib puts it, not in the record of the field
      // shown.
      scrfid_st* slot = fidRec(getWndScrt(i));
      if (!onlyLocked || (slot && slot->attr == 'L')) setFidText(i, 1);
    }
  }
}

// Black on white; a disabled control of a locked field on cyan. Negative numbers get no colour.
std::optional<term::Attr> WinShet::OnCtlColor(int i) {
  scrfid_st* f = fidAt(i);
  if (!f || !f->control || f->control->enabled) return std::nullopt;
  if (f->attr == 'L') return term::Palette::locked();
  return term::Palette::field();
}

// ---- status line ----------------------------------------------------------------------------------

std::string WinShet::modeWord(int mode) const {
  if (mode >= 1 && mode <= 5) return WinFram::modeWord(mode);
  return cp::tr("備妥");
}

// lastLin counts from 0, so 11 is shown as 12.
void WinShet::updItmStr() { status().setText(1, fidNumber(lastLin + 1, 3, 0) + " " + cp::tr("項")); }
