// Module 01: the customers (CUS_MAST), the fullest one-record module.
#include "kvd1.h"
#include "shared/one_rec.h"
#include "shared/partner.h"

namespace kvd1 {
namespace {

// The salesman keeps its three cells but takes the whole five-character code.
constexpr std::array<FieldDef, 4> kSales = {{
    {8, 38, 'C', 6, 0, 'G', "CEDIT", "SEC_C"},
    {8, 62, 'C', 3, 5, 'G', "CEDIT", "EMP_NO"},
    {8, 65, 'C', 0, 0, 'G', "CBUTTON"},
    {8, 69, 'C', 8, 0, 'L', "CEDIT"},
}};
constexpr auto kFields = joined(partnerCode("CUS_NO"), kPartnerCompany, kSales, kPartnerWarehouse);

constexpr std::array<Prompt, 9> kOwnPrompts = {{
    {1, 2, "客戶代號 :"}, {8, 27, "業務分區 :"}, {8, 51, "業務編號 :"},
    {14, 2, "最近出貨 :"}, {14, 27, "最近收款 :"}, {14, 51, "收款單號 :"},
    {15, 2, "未結出貨 :"}, {15, 27, "上期未清 :"}, {15, 51, "上期溢收 :"},
}};
constexpr auto kPrompts = joined(kOwnPrompts, kPartnerPrompts);

const PickDef kPicks[] = {
    {0, "CUS_MAST", "CUS_MAST", "代號^名  稱                        ", "CUS_NO+'^'+NAME+'^'+ADDR1", "CUS_NO"},
    {14, "EMP_MAST", "EMP_MAST", "代號 ^姓名    ", "EMP_NO+'^'+EMP_NA", "EMP_NO"},
};

const FindDef kFind = {40055, "CUS_NAME", "請輸入客戶名稱", "客戶名稱==>", 30,
                       "客戶名稱^代號^電 話       ^公司地址                                    ",
                       "ALIAS+'^'+CUS_NO+'^'+TEL1+'^'+ADDR1"};

int (*const kChecks[])(int, CodGeni*) = {chk_cus, chk_emp, chk_sec};
const char* const kTables[] = {"CUS_MAST", "EMP_MAST", "SEC_MAST"};

const OneRecDesc kDesc = {401, "01.客戶資料建檔作業", "01", "Kvd\\cus_mast\\cus_mast", kChecks, kTables,
                          1, 0, kFields, kPrompts, kPicks, &kFind};

// The sales area must be one of SEC_MAST when it is given; the salesman is not looked up.
class Q01 : public OneRec {
 public:
  Q01(Code4* code, term::Window* parent) : OneRec(kDesc, code, parent) {}

 protected:
  int fieldRule(int i) override {
    if (i != 13 || text(13).empty()) return 0;
    select2("SEC_MAST", srcName, __LINE__);
    order("SEC_MAST");
    if (seek2(fidAt(13)->text(), srcName, __LINE__) == 0) return 0;
    say("查無此分區代號!");
    return 1;
  }
};

}  // namespace
}  // namespace kvd1

void CUS_MAST(Code4* code, CWnd* parent) { kvd1::runModule<kvd1::Q01>(code, parent); }
