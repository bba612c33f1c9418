// Module 05: the delivery sites of customers (WEI_MAST), keyed by the parent customer's code and
// a three-character site number.
#include "kvd1.h"
#include "shared/one_rec.h"

namespace kvd1 {
namespace {

const FieldDef kFields[] = {
    {1, 15, 'C', 4, 0, 'G', "CEDIT", "CUS_NO", kUpper},
    {1, 19, 'C', 0, 0, 'G', "CBUTTON"},
    {2, 15, 'C', 3, 0, 'G', "CEDIT", "WEI_NO", kUpper},
    {2, 18, 'C', 0, 0, 'G', "CBUTTON"},
    {4, 15, 'C', 30, 0, 'L', "CEDIT"},  // the parent's name
    {5, 15, 'C', 8, 0, 'G', "CEDIT", "WEI_NA"},
    {7, 15, 'C', 10, 0, 'G', "CEDIT", "TEL_NO"},
    {8, 15, 'C', 36, 0, 'G', "CEDIT", "GOD_ADDR"},
};

const Prompt kPrompts[] = {
    {1, 4, "母 客 號 :"}, {2, 4, "衛星客號 :"}, {4, 4, "母客名稱 :"},
    {5, 4, "子客名稱 :"}, {7, 4, "電    話 :"}, {8, 4, "送貨地址 :"},
};

const PickDef kPicks[] = {
    {0, "CUS_MAST", "CUS_MAST", "代號^名    稱                      ^電話        ", "CUS_NO+'^'+NAME+'^'+TEL1",
     "CUS_NO", -1, false},
    // Only the sites of the parent typed in field 0.
    {2, "WEI_MAST", "WEI_MAST", "母號^子號^名稱    ^電話      ^地址                                ",
     "CUS_NO+'^'+WEI_NO+'^'+WEI_NA+'^'+TEL_NO+'^'+GOD_ADDR", "WEI_NO", 0, false},
};

const FindDef kFind = {40057, "WEI_NAME", "請輸入衛客名稱", "衛客名稱==>", 30,
                       "衛客名稱^母號    ^電 話     ^送貨地址                            ",
                       "WEI_NA+'^'+CUS_NO+'-'+WEI_NO+'^'+TEL_NO+'^'+GOD_ADDR"};

int (*const kChecks[])(int, CodGeni*) = {chk_wei, chk_cus};
const char* const kTables[] = {"WEI_MAST", "CUS_MAST"};

const OneRecDesc kDesc = {407, "05.衛星客戶..輸入", nullptr, "Kvd\\wei_mast\\wei_mast", kChecks, kTables,
                          3, 2, kFields, kPrompts, kPicks, &kFind, true};


// The parent must be a customer; its name is shown beside the site.
class Q05 : public OneRec {
 public:
  Q05(Code4* code, term::Window* parent) : OneRec(kDesc, code, parent) {}

  int Create1() override {
    int r = OneRec::Create1();
    edgeTop();  // the window opens on the first site by parent and number
    loadCur();
    return r;
  }

 protected:
  enum { kParent = 0, kParentName = 4, kSiteName = 5 };

  // The parent's name into its field; false when the parent is not a customer.
  bool parentName() {
    Data4* cus = table("CUS_MAST");
    bool found = false;
    if (cus) {
      d0select(cus);
      order("CUS_MAST");
      found = seek2(fidAt(kParent)->text(), srcName, __LINE__) == 0;
      setText(kParentName, found ? f4str(d4field(cus, "NAME")) : "");
    }
    d0select(table1());
    return found;
  }

  int fieldRule(int i) override {
    if (i == kParent && !parentName()) {
      say("查無此母客代號!");
      return 1;
    }
    if (i == kSiteName && text(kSiteName).empty()) {
      say("不得空白!");
      return 1;
    }
    return 0;
  }

  void getVar() override {
    OneRec::getVar();
    if (curRec > 0) parentName();
  }
};

}  // namespace
}  // namespace kvd1

void WEI_MAST(Code4* code, CWnd* parent) { kvd1::runModule<kvd1::Q05>(code, parent); }

