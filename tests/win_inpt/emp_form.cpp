/*
 * Edits employee records through the one-record frame, with the character buffers of the form
 * standing between table and screen. getVar fills the buffers from the current record and repVar
 * writes them back, while chkFid judges a typed code by the mode in curMode. Create1 has to run
 * before DoModal, as it registers the fields and builds their controls. Seeks and writes act on
 * the selected table, so the methods that do them select table 1 first.
 */
#include "emp_form.h"

#include <cstring>

#include "P0cdate.h"
#include "P0msg.h"
#include "Win_list.h"
#include "dbase.h"
#include "platform/codepage/codepage.h"

namespace {
const char* const kSrc = "emp_form";

// A missing table or field gives an empty string, so callers need no check of their own.
std::string fieldText(Data4* d, const char* name) {
  Field4* f = d ? d4field(d, name) : nullptr;
  return f ? std::string(f4str(f)) : std::string();
}
}  // namespace

EmpForm::EmpForm(Code4* c, term::Window* parent) : WinInpt(421, parent, 80, 20, 9, 5, 4, 421) {
  assignCb(c);
  code[0] = name[0] = sex[0] = birth[0] = tel[0] = 0;
}

EmpForm::~EmpForm() = default;

int EmpForm::Create1() {
  WinInpt::Create1();
  keyEnd = 1;
  curRec = 0;
  curFid = -1;
  curMode = 0;
  lastKey = 0;
  thouFlag = 1;
  fidPad = 6;
  // The array is registered before intFid fills it, because Wg4 gets only an index into it.
  setFields(fids, kFields);
  intFid();
  return startUp();
}

// Entries follow the enum order, and the button comes right after the code it serves. Each text
// width is one less than its buffer, leaving room for the terminator: 5 for code[6], 8 for
// name[9].
void EmpForm::intFid() {
  fids[kCode] = fid(1, 13, 'C', 5, 0, 'G', code, "CEDIT");
  fids[kPick] = fid(1, 18, 'C', 0, 0, 'G', none, "CBUTTON");
  fids[kName] = fid(2, 13, 'C', 8, 0, 'G', name, "CEDIT");
  fids[kSex] = fid(3, 13, 'C', 1, 0, 'G', sex, "CEDIT");
  fids[kBirth] = fid(4, 13, 'D', 8, 0, 'G', birth, "CBEDIT", "99/99/99");
  fids[kTel] = fid(5, 13, 'C', 12, 0, 'G', tel, "CEDIT");
  for (int i = 0; i < kFields; ++i) Wg4(i);
  if (auto* e = dynamic_cast<term::Edit*>(fids[kCode].control)) e->upperCase = true;
}

int EmpForm::chkFil() { return chk_emp(0, this); }

int EmpForm::useDat() {
  int rc = net_use2("EMP_MAST", kSrc, __LINE__);
  if (rc == 0) saveData();
  return rc;
}

// With no record, curRec becomes 0 and the buffers keep what they held.
void EmpForm::getVar() {
  if (noRecord()) {
    curRec = 0;
    return;
  }
  curRec = d4recNo(cur_data);
  fids[kCode].setText(fieldText(cur_data, "EMP_NO"));
  fids[kName].setText(fieldText(cur_data, "EMP_NA"));
  fids[kSex].setText(fieldText(cur_data, "SEX_C"));
  // The table's 19820303 appears as 71/03/03, the ROC year being 1911 less.
  Cdate d(fieldText(cur_data, "BIR_DAY").c_str());
  fids[kBirth].setText(d.cFormat());
  fids[kTel].setText(fieldText(cur_data, "TEL1"));
}

// Does no positioning or locking itself: the caller must already have the table on the record to
// be overwritten.
void EmpForm::repVar() {
  select2(1, kSrc, __LINE__);
  f4assign(d4field(cur_data, "EMP_NO"), code);
  f4assign(d4field(cur_data, "EMP_NA"), name);
  f4assign(d4field(cur_data, "SEX_C"), sex);
  // The reverse of getVar: 85/06/07 is stored as 19960607.
  Cdate d;
  d.cAssign(birth, 0, 0);
  f4assign(d4field(cur_data, "BIR_DAY"), d.str());
  f4assign(d4field(cur_data, "TEL1"), tel);
  d4write(cur_data, -1);
}

void EmpForm::getStr1() { keyStr1 = cp::fit(code, 5); }

// Returns 0 to accept the field and 1 to refuse it. Moving up skips the checks, except under
// chkAll, when every field must pass.
int EmpForm::chkFid(int i) {
  getFidText(i);
  if (i < 0) return 0;
  if (lastKey == int(term::KeyCode::Up) && !chkAll) return 0;
  w4clear();
  // A blank is accepted, so the code may be left out; a 3 is refused.
  if (i == kSex && sex[0] != ' ' && sex[0] != '1' && sex[0] != '2') {
    msg(0, cp::tr("性別代號只可為1或2!").c_str(), nullptr);
    return 1;
  }
  if (i != kCode) return 0;
  getStr1();
  select2(1, kSrc, __LINE__);
  bool found = seek2(keyStr1.c_str(), kSrc, __LINE__) == 0;
  bool blank = fids[kCode].trimmed().empty();
  // Relies on the seek above having left the table on the matching record; mode 0 is browsing.
  auto show = [this] {
    loadCur();
    updModStr(0);
  };
  switch (curMode) {
    case 1:
      if (found) {
        msg(0, cp::tr("此為存在資料!").c_str(), nullptr);
        show();
        return 1;
      }
      if (blank) {
        msg(0, cp::tr("代號,不得空白!").c_str(), nullptr);
        return 1;
      }
      return 0;
    case 2:
      if (found) {
        show();
        return 0;
      }
      msg(0, cp::tr("查無此代號!").c_str(), nullptr);
      return 1;
    case 3:  // the key is locked in modify mode: checked only when the field is left
      if (!found && !chkAll) {
        msg(0, cp::tr("不存在資料,不得修改!").c_str(), nullptr);
        return 1;
      }
      return 0;
    case 4:
      if (found) {
        msg(0, cp::tr("此為已存在代號,不得拷備!").c_str(), nullptr);
        return 1;
      }
      // A blank code is refused here without a message.
      return blank ? 1 : 0;
    case 5:
      if (found) {
        msg(0, cp::tr("目的號已存在,不得改號!").c_str(), nullptr);
        return 1;
      }
      return blank ? 1 : 0;
    default: return 0;
  }
}

void EmpForm::plist(int i) {
  if (i != kCode) return;
  getFidText(i);
  pickMode = 1;
  select2(1, kSrc, __LINE__);
  std::string typed = fids[kCode].trimmed();
  // The list starts at the typed code when it is found, otherwise at the top of the table.
  if (typed.empty() || seek2(typed.c_str(), kSrc, __LINE__) != 0) top2(kSrc, __LINE__);
  WinList list(this, cp::tr("代號 ^姓名    ").c_str(), &WinFram::winDatBack);
  if (list.DoModal() == 1) {
    fids[kCode].setText(fieldText(cur_data, "EMP_NO"));
    // The control must get the choice too, since chkFid reads the field back from it on the Enter
    // below.
    setFidText(kCode, 1);
    select2(1, kSrc, __LINE__);
    OnKeyDown(term::key(term::KeyCode::Enter));  // checked, and the cursor moves on
  }
  select2(1, kSrc, __LINE__);
}

// Builds one list row; the ^ parts the columns as in the heading plist passes.
int EmpForm::winDat(std::string& buf) {
  buf = fieldText(cur_data, "EMP_NO") + "^" + fieldText(cur_data, "EMP_NA");
  return 1;
}

void EmpForm::dspScr(term::Canvas& dc) {
  Wsize(1);
  Wcolor(1);
  Say(dc, 1, 2, cp::tr("員工代號 :"));
  Say(dc, 2, 2, cp::tr("姓    名 :"));
  Say(dc, 3, 2, cp::tr("性    別 :"));
  Say(dc, 4, 2, cp::tr("出生日期 :"));
  Say(dc, 5, 2, cp::tr("電    話 :"));
}

int EMP_FORM(Code4* cb, term::Window* parent) {
  EmpForm w(cb, parent);
  w.Create1();
  return w.DoModal();
}
