// Module 20: the suppliers (SUP_MAST), the customers' twin without sales area and salesman.
#include "kvd1.h"
#include "shared/one_rec.h"
#include "shared/partner.h"

namespace kvd1 {
namespace {

constexpr auto kFields = joined(partnerCode("SUP_NO"), kPartnerCompany, kPartnerWarehouse);

constexpr std::array<Prompt, 7> kOwnPrompts = {{
    {1, 2, "廠商代號 :"},
    {14, 2, "最近進貨 :"}, {14, 27, "最近付款 :"}, {14, 51, "收款單號 :"},
    {15, 2, "未結進貨 :"}, {15, 27, "上期未清 :"}, {15, 51, "上期溢付 :"},
}};
constexpr auto kPrompts = joined(kOwnPrompts, kPartnerPrompts);

const PickDef kPicks[] = {
    {0, "SUP_MAST", "SUP_MAST", "代號^名  稱                        ", "SUP_NO+'^'+NAME+'^'+ADDR1", "SUP_NO"},
};

// The full name, where the customers' list shows the short one.
const FindDef kFind = {40058, "SUP_NAME", "請輸入廠商名稱", "廠商名稱==>", 30,
                       "廠商名稱^代號^電 話       ^公司地址                                    ",
                       "NAME+'^'+SUP_NO+'^'+TEL1+'^'+ADDR1"};

int (*const kChecks[])(int, CodGeni*) = {chk_sup};
const char* const kTables[] = {"SUP_MAST"};

// The supplier window has the customers' module id.
const OneRecDesc kDesc = {405, "20.廠商資料輸入..作業", "01", "Kvd\\sup_mast\\sup_mast", kChecks, kTables,
                          1, 0, kFields, kPrompts, kPicks, &kFind};

class Q20 : public OneRec {
 public:
  Q20(Code4* code, term::Window* parent) : OneRec(kDesc, code, parent) {}
};

}  // namespace
}  // namespace kvd1

void SUP_MAST(Code4* code, CWnd* parent) { kvd1::runModule<kvd1::Q20>(code, parent); }
