/*
 * Keeps the two menus as tables and turns a chosen row into a call. A menu takes its rows as a
 * span, findRow gets the row for an id, and runEntry calls the function that the row carries. Its
 * result tells whether a function was called; for a row without one, notBuilt shows a message. The
 * Reports row has no function either, though built() accepts it, so a caller must deal with that
 * act before taking false from runEntry as not built.
 */
#include "dispatch.h"

#include "online.h"

#include "P0msg.h"
#include "platform/codepage/codepage.h"

namespace kvd {
namespace {

// The act decides which pointer of a row counts: M rows give the module function, D rows leave
// that null and give the document function after it, and N rows are blank places with neither.
constexpr Act M = Act::Module, D = Act::Document, N = Act::None;

// The main menu: three columns (3, 30, 57), the data-version check before every item but the
// file maintenance, whose version update makes the data match.
const MenuRow kMain[] = {
    {400, 4, 3, "&1.系統參數設定......輸入", M, "SYS_MAST", SYS_MAST},
    {401, 5, 3, "&2.片語摘要設定......輸入", M, "PHR_MAST"},
    {402, 6, 3, "&3.員工基本資料......輸入", M, "EMP_MAST", EMP_MAST},
    {403, 7, 3, "&4.商品基本資料......輸入", M, "MAT_MAST", MAT_MAST},
    {404, 8, 3, "&5.客戶基本資料......輸入", M, "CUS_MAST", CUS_MAST},
    {405, 9, 3, "&6.衛星客戶基本資料..輸入", M, "WEI_MAST", WEI_MAST},
    {406, 10, 3, "&7.廠商基本資料......輸入", M, "SUP_MAST", SUP_MAST},
    {407, 11, 3, "&P.商品組合建檔......輸入", M, "ASM_MAST"},
    {408, 15, 3, "&8.庫存調整單........輸入", M, "ADJ_MAST"},
    {409, 16, 3, "&9.客戶訂貨單........輸入", M, "CAS_MAST"},
    {410, 17, 3, "&A.廠商訂貨單........輸入", M, "ORD_MAST"},
    {411, 4, 30, "&B.出貨單............輸入", D, "OUT_MAST", nullptr, OUT_MAST},
    {412, 5, 30, "&C.出退單............輸入", D, "OBK_MAST", nullptr, OBK_MAST},
    {413, 6, 30, "&D.進貨單............輸入", D, "INP_MAST", nullptr, INP_MAST},
    {414, 7, 30, "&E.進退單............輸入", D, "IBK_MAST", nullptr, IBK_MAST},
    {415, 8, 30, "&                        ", N, nullptr},
    {416, 9, 30, "&F.收款單............輸入", D, "INC_MAST", nullptr, INC_MAST},
    {417, 10, 30, "&G.付款單............輸入", D, "PAY_MAST", nullptr, PAY_MAST},
    {418, 11, 30, "&Q.組合品入庫單......輸入", M, "PRD_MAST"},
    {419, 15, 30, "&H.其他報表..........選單", Act::Reports, "Q98"},
    {420, 16, 30, "&P.外部擴充系統......系統", M, "kvd_ext"},
    {421, 17, 30, "& ", N, nullptr},
    {422, 4, 57, "&I.銷貨單............列印", M, "OUT_PRNT"},
    {423, 5, 57, "&J.進貨單............列印", M, "INP_PRNT"},
    {424, 6, 57, "&K.客戶商品出貨統計..列印", M, "CMS_PRNT"},
    {425, 7, 57, "&L.廠商商品出貨統計..列印", M, "SMS_PRNT"},
    {426, 8, 57, "&M.商品訂貨未出清單..列印", M, "OYT_PRNT"},
    {427, 9, 57, "&N.商品訂貨未進清單..列印", M, "IYT_PRNT"},
    {428, 10, 57, "& ", N, nullptr},
    {429, 11, 57, "& ", N, nullptr},
    {430, 15, 57, "&O.結算作業..........處理", M, "END_PROC"},
    {431, 16, 57, "&Y.資料備份..........備份", M, "OnBackup", OnBackup},
    {432, 17, 57, "&Z.檔案維護..........維護", M, "FIL_PACK", nullptr, nullptr, false},
};

// The other-reports menu: every item a report, no data-version check.
constexpr bool kNoCheck = false;
// The ids run from 400 to 432 here just as in kMain, so an id has a meaning only together with its
// own span: 400 is the system settings there and the product list here. Blank rows keep their ids,
// which leaves the numbering without gaps.
const MenuRow kReports[] = {
    {400, 3, 3, "&1.商品基本資料......列印", M, "MAT_PRNT", nullptr, nullptr, kNoCheck},
    {401, 4, 3, "&2.客戶基本資料......列印", M, "CUS_PRNT", nullptr, nullptr, kNoCheck},
    {402, 5, 3, "&3.廠商基本資料......列印", M, "SUP_PRNT", nullptr, nullptr, kNoCheck},
    {403, 6, 3, "& ", N, nullptr, nullptr, nullptr, kNoCheck},
    {404, 10, 3, "&4.業務業績排名表....列印", M, "SAL_PRNT", nullptr, nullptr, kNoCheck},
    {405, 11, 3, "&5.客戶商品出貨統計..列印", M, "CMS_PRNT", nullptr, nullptr, kNoCheck},
    {406, 12, 3, "&6.期間客戶銷貨表....列印", M, "CSE_PRNT", nullptr, nullptr, kNoCheck},
    {407, 13, 3, "&7.廠商商品出貨統計..列印", M, "SMS_PRNT", nullptr, nullptr, kNoCheck},
    {408, 14, 3, "&8.期間廠商進貨表....列印", M, "SSE_PRNT", nullptr, nullptr, kNoCheck},
    {409, 15, 3, "&9.商品訂貨未出清單..列印", M, "OYT_PRNT", nullptr, nullptr, kNoCheck},
    {410, 16, 3, "&A.商品訂貨未進清單..列印", M, "IYT_PRNT", nullptr, nullptr, kNoCheck},
    {411, 3, 30, "&B.期間收款單統計表..列印", M, "INC_PRNT", nullptr, nullptr, kNoCheck},
    {412, 4, 30, "&C.應收帳款簡表......列印", M, "MIS_PRNT", nullptr, nullptr, kNoCheck},
    {413, 5, 30, "&D.應收帳款明細表....列印", M, "MIC_PRNT", nullptr, nullptr, kNoCheck},
    {414, 6, 30, "&E.應收帳款總表......列印", M, "IAL_PRNT", nullptr, nullptr, kNoCheck},
    {415, 10, 30, "&F.期間付款單統計....列印", M, "PAY_PRNT", nullptr, nullptr, kNoCheck},
    {416, 11, 30, "&G.應付帳款簡表......列印", M, "MPS_PRNT", nullptr, nullptr, kNoCheck},
    {417, 12, 30, "&H.應付帳款明細表....列印", M, "MPY_PRNT", nullptr, nullptr, kNoCheck},
    {418, 13, 30, "&I.應付帳款總表......列印", M, "OAL_PRNT", nullptr, nullptr, kNoCheck},
    {419, 14, 30, "& ", N, nullptr, nullptr, nullptr, kNoCheck},
    {420, 15, 30, "& ", N, nullptr, nullptr, nullptr, kNoCheck},
    {421, 16, 30, "& ", N, nullptr, nullptr, nullptr, kNoCheck},
    {422, 3, 57, "&J.銷貨單............列印", M, "OUT_PRNT", nullptr, nullptr, kNoCheck},
    {423, 4, 57, "&K.進貨單............列印", M, "INP_PRNT", nullptr, nullptr, kNoCheck},
    {424, 5, 57, "& ", N, nullptr, nullptr, nullptr, kNoCheck},
    {425, 6, 57, "& ", N, nullptr, nullptr, nullptr, kNoCheck},
    {426, 10, 57, "&L.期間商品出貨明細..列印", M, "OMS_PRNT", nullptr, nullptr, kNoCheck},
    {427, 11, 57, "&M.期間商品進貨明細..列印", M, "IMS_PRNT", nullptr, nullptr, kNoCheck},
    {428, 12, 57, "&N.期間商品進出明細..列印", M, "MIO_PRNT", nullptr, nullptr, kNoCheck},
    {429, 13, 57, "& ", N, nullptr, nullptr, nullptr, kNoCheck},
    {430, 14, 57, "& ", N, nullptr, nullptr, nullptr, kNoCheck},
    {431, 15, 57, "& ", N, nullptr, nullptr, nullptr, kNoCheck},
    {432, 16, 57, "& ", N, nullptr, nullptr, nullptr, kNoCheck},
};

}  // namespace

// Goes by the pointer that belongs to the act, not by the entry name: the SYS_MAST row carries a
// function and is built, while the PHR_MAST row has only its name and is not. Reports needs no
// pointer because it leads to a menu.
bool MenuRow::built() const {
  switch (act) {
    case Act::Module: return run != nullptr;
    case Act::Document: return runDoc != nullptr;
    case Act::Reports: return true;
    default: return false;
  }
}

// The spans look into constant arrays that last as long as the program, so they, and the row
// pointers findRow takes from them, may be kept.
std::span<const MenuRow> mainMenuRows() { return kMain; }
std::span<const MenuRow> reportMenuRows() { return kReports; }

// Gives null for an id that is not in these rows, so the caller must test the result before using
// it.
const MenuRow* findRow(std::span<const MenuRow> rows, int id) {
  for (const MenuRow& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// Blank rows have a null entry, and adding a null pointer to a std::string is undefined; the test
// turns it into an empty pair of brackets.
std::string notBuiltText(const char* entry) {
  return cp::tr("此項作業尚未完成，暫不能使用!") + "\n(" + (entry ? entry : "") + ")";
}

void notBuilt(const char* entry) {
  // The local keeps the text alive while msg uses the pointer into it.
  const std::string text = notBuiltText(entry);
  msg(1, text.c_str(), nullptr);
}

// True says only that a function was called, not how it ended. The row's data-version flag is not
// looked at and no message is shown here; both are left to the caller.
bool runEntry(const MenuRow& r, Code4* code, CWnd* menu) {
  if (r.act == Act::Module && r.run) {
    r.run(code, menu);
    return true;
  }
  // A row whose act and pointer do not match falls through to false, so a null pointer is never
  // called.
  if (r.act == Act::Document && r.runDoc) {
    r.runDoc(code, menu, nullptr);
    return true;
  }
  return false;
}

}  // namespace kvd
