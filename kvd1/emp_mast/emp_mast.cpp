// Module 21: the employees (EMP_MAST), with the seniority computed from the hire date.
#include "P0cdate.h"
#include "P0msg.h"
#include "P0str.h"
#include "P0traday.h"
#include "kvd1.h"
#include "platform/codepage/codepage.h"
#include "shared/one_rec.h"

namespace kvd1 {
namespace {

// Fills in the tables that describe a form over EMP_MAST and leaves loading, saving and browsing
// to OneRec, which gets them through kDesc. Q21 adds the checks made on single fields and the
// length of service. That figure is worked out in seniority(), called once a record has been
// loaded and again when a valid hire date passes its check, so it relies on both dates already
// being in their fields.
const char* const kSex[] = {"    ", "1.男", "2.女"};

const FieldDef kFields[] = {
    {1, 13, 'C', 5, 0, 'G', "CEDIT", "EMP_NO", kUpper},
    {1, 18, 'C', 0, 0, 'G', "CBUTTON"},
    {3, 13, 'C', 8, 0, 'G', "CEDIT", "EMP_NA"},
    {3, 49, 'C', 4, 1, 'G', "CCOMBO", "SEX_C", 0, nullptr, kSex},
    {4, 13, 'D', 8, 0, 'G', "CBEDIT", "BIR_DAY", kDate, "99/99/99"},
    {4, 49, 'C', 10, 0, 'G', "CEDIT", "PID", kUpper},
    {5, 13, 'C', 3, 0, 'G', "CEDIT", "SEC_NO"},
    {6, 13, 'C', 44, 0, 'G', "CEDIT", "ADDR1"},
    {7, 13, 'C', 12, 0, 'G', "CEDIT", "TEL1"},
    {7, 49, 'C', 12, 0, 'G', "CEDIT", "BBC1"},
    {9, 13, 'C', 10, 0, 'G', "CEDIT", "CNTER"},
    {9, 49, 'C', 12, 0, 'G', "CEDIT", "TEL2"},
    {11, 13, 'C', 8, 0, 'G', "CEDIT", "TIT_SAY"},
    {12, 13, 'D', 8, 0, 'G', "CBEDIT", "JOB_DAY", kDate, "99/99/99"},
    {12, 45, 'C', 2, 0, 'L', "CEDIT", "E_YEAR"},
    {12, 51, 'C', 2, 0, 'L', "CEDIT", "E_MON"},
    {12, 57, 'C', 2, 0, 'L', "CEDIT", "E_DAY"},
    {13, 13, 'D', 8, 0, 'G', "CBEDIT", "EXP_DAY", kDate, "99/99/99"},
    {14, 13, 'C', 20, 0, 'G', "CEDIT", "BNK_AC"},
    {15, 13, 'C', 30, 0, 'G', "CEDIT", "NOT_C"},
};

const Prompt kPrompts[] = {
    {1, 2, "員工編號 :"},
    {3, 2, "姓    名 :"}, {3, 38, "性    別 :"},
    {4, 2, "生    日 :"}, {4, 38, "身份證號 :"},
    {5, 2, "郵遞區號 :"},
    {6, 2, "地    址 :"},
    {7, 2, "電    話 :"}, {7, 38, "BB CALL  :"},
    {9, 2, "連 絡 人 :"}, {9, 38, "電    話 :"},
    {11, 2, "職    稱 :"},
    {12, 2, "到職日期 :"}, {12, 38, "年資 :"}, {12, 48, "年"}, {12, 54, "月"}, {12, 60, "日"},
    {13, 2, "離職日期 :"},
    {14, 2, "銀行帳號 :"},
    {15, 2, "備    註 :"},
};

// The list for field 0 shows number and name joined by '^' and gives back EMP_NO.
const PickDef kPicks[] = {
    {0, "EMP_MAST", "EMP_MAST", "代 號^姓名      ", "EMP_NO+'^'+EMP_NA", "EMP_NO", -1, false},
};

int (*const kChecks[])(int, CodGeni*) = {chk_emp};
const char* const kTables[] = {"EMP_MAST"};

const OneRecDesc kDesc = {411, "21.員工基本資料..建檔", "21", "Kvd\\emp_mast\\emp_mast", kChecks, kTables,
                          1, 0, kFields, kPrompts, kPicks};


class Q21 : public OneRec {
 public:
  Q21(Code4* code, term::Window* parent) : OneRec(kDesc, code, parent) {}

 protected:
  // Positions in kFields, counted from 0 with the button row included, so inserting or moving a
  // row there shifts them. Inside the class kSex means this position and hides the string array of
  // the same name.
  enum { kName = 2, kSex = 3, kBirth = 4, kPid = 5, kHire = 13, kYears = 14, kMonths = 15, kDays = 16,
         kLeave = 17 };

  // Returns 1 to refuse the field, after a message, and 0 to accept it; fields without a case are
  // accepted.
  int fieldRule(int i) override {
    switch (i) {
      case kName:
        if (!text(kName).empty()) return 0;
        say("不得空白!");
        return 1;
      case kSex:
        // The field is one character wide, so it is compared with the digit that starts each
        // choice, and a blank is refused.
        if (text(kSex) == "1" || text(kSex) == "2") return 0;
        say("請輸入 1 或 2 !");
        return 1;
      case kPid:
        // A number that fails its check digit is only a warning: the record is kept as typed.
        if (!text(kPid).empty() && chk_id(fidAt(kPid)->text()) != 0)
          msg(0, cp::tr("警告!").c_str(), cp::tr("身份証號有誤!").c_str(), nullptr);
        return 0;
      case kBirth:
      case kHire:
      case kLeave:
        // Only a negative result refuses the date.
        if (chk_day(0, fidAt(i)->text()) < 0) {
          say("日期有誤!");
          return 1;
        }
        if (i == kHire && !text(kHire).empty()) seniority();
        return 0;
      default:
        return 0;
    }
  }

  void getVar() override {
    OneRec::getVar();
    // The base call must come first, because seniority() reads the dates from the loaded fields.
    if (curRec > 0 && !text(kHire).empty()) seniority();
  }

  // Years of 365 days, then months of 30 days, then days, from the hire date to the leave date
  // (today while there is none); a part that is zero above the days stays blank. A leave date
  // before the hire date gives no seniority at all.
  void seniority() {
    Cdate start, end;
    start.cAssign(fidAt(kHire)->text(), 0, 0);
    if (text(kLeave).empty()) end.today();
    else end.cAssign(fidAt(kLeave)->text(), 0, 0);
    long n = long(end) - long(start);
    // Cleared before any return, so no part of an earlier result survives.
    for (int f : {kYears, kMonths, kDays}) setText(f, "  ");
    // Equal dates give n = 0 and pass, so the day part is still written.
    if (long(start) == 0 || long(end) == 0 || n < 0) return;
    char two[3] = {};
    // 800 days give 2 years with 70 left, then 2 months and 10 days. 364 days give 12 months and 4
    // days with the years blank, since a year needs the full 365.
    if (n >= 365) {
      y4itoa(int(n / 365), two, 2);
      setText(kYears, two);
      n %= 365;
    }
    if (n >= 30) {
      y4itoa(int(n / 30), two, 2);
      setText(kMonths, two);
      n %= 30;
    }
    y4itoa(int(n), two, 2);
    setText(kDays, two);
    for (int f : {kYears, kMonths, kDays}) setFidText(f, 1);
  }
};

}  // namespace
}  // namespace kvd1

void EMP_MAST(Code4* code, CWnd* parent) { kvd1::runModule<kvd1::Q21>(code, parent); }

