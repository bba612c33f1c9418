// Module 16: the system parameters, record "01" of SYS_MAST.
#include <sys/stat.h>
#include <unistd.h>

#include "P0glob.h"
#include "kvd1.h"
#include "shared/one_rec.h"

namespace kvd1 {
namespace {

// fieldRule takes only Y or N, so the blank choice can stand in the combo but is refused there.
const char* const kFlag[] = {"  ", "Y ", "N "};

// The order of the rows matters: the Q16 code addresses fields by their index here, so a row put
// in or moved means changing kLastFlag and kBackup as well.
const FieldDef kFields[] = {
    {1, 19, 'C', 2, 1, 'G', "CCOMBO", "OUT_PRT", 0, nullptr, kFlag},
    {2, 19, 'C', 2, 1, 'G', "CCOMBO", "OBK_PRT", 0, nullptr, kFlag},
    {3, 19, 'C', 2, 1, 'G', "CCOMBO", "INP_PRT", 0, nullptr, kFlag},
    {4, 19, 'C', 2, 1, 'G', "CCOMBO", "IBK_PRT", 0, nullptr, kFlag},
    {5, 19, 'C', 2, 1, 'G', "CCOMBO", "OUT_ORD", 0, nullptr, kFlag},
    {6, 19, 'C', 2, 1, 'G', "CCOMBO", "INP_ORD", 0, nullptr, kFlag},
    {7, 19, 'C', 2, 1, 'G', "CCOMBO", "IS_SUIT", 0, nullptr, kFlag},
    {2, 29, 'C', 34, 0, 'G', "CEDIT", "OUT_SAY1"},
    {3, 29, 'C', 34, 0, 'G', "CEDIT", "OUT_SAY2"},
    {4, 29, 'C', 34, 0, 'G', "CEDIT", "OUT_SAY3"},
    {5, 29, 'C', 34, 0, 'G', "CEDIT", "OUT_SAY4"},
    {6, 29, 'C', 34, 0, 'G', "CEDIT", "OUT_SAY5"},
    {7, 29, 'C', 34, 0, 'G', "CEDIT", "OUT_SAY6"},
    {9, 19, 'C', 30, 0, 'G', "CEDIT", "BAK_PATH"},
    {11, 25, 'C', 1, 0, 'G', "CHECK", "MON_TAX1"},
    {12, 25, 'C', 1, 0, 'G', "CHECK", "NGET_LAS"},
};

const Prompt kPrompts[] = {
    {1, 2, "銷貨單遂張列印 :           銷貨單表頭資料(無套表)"},
    {2, 2, "銷退單遂張列印 :           x"},
    {3, 2, "進貨單遂張列印 :           x"},
    {4, 2, "進退單遂張列印 :           x"},
    {5, 2, "銷貨單使用訂單 :           x"},
    {6, 2, "進貨單使用訂單 :           x"},
    {7, 2, "銷售單是否套表 :           x"},
    {9, 2, "資料備份路徑   :"},
    {11, 2, "應收，結算外加營業稅 :"},
    {12, 2, "應收，不調入上期未清 :"},
};

int (*const kChecks[])(int, CodGeni*) = {chk_sys};
const char* const kTables[] = {"SYS_MAST"};

const OneRecDesc kDesc = {423, "16.系統參數..設定", "16", "Kvd\\sys_mast\\sys_mast", kChecks, kTables,
                          -1, -1, kFields, kPrompts};  // no key field: modify opens them all


class Q16 : public OneRec {
 public:
  Q16(Code4* code, term::Window* parent) : OneRec(kDesc, code, parent) {}

  // With no key to type, the window goes to its one record at opening. getStr1 has to run before
  // the seek, which reads keyStr1, and loadCur after it.
  int Create1() override {
    int r = OneRec::Create1();
    getStr1();
    d0select(table1());
    seek2(keyStr1.c_str(), srcName, __LINE__);
    loadCur();
    return r;
  }

 protected:
  // Indexes into kFields: 0 to 6 are the Y/N flags, 7 to 12 the OUT_SAY lines, 13 is BAK_PATH.
  enum { kLastFlag = 6, kBackup = 13 };

  // The same "01" is written to SEQ_NO in modPrc; the two must stay equal.
  void getStr1() override { keyStr1 = "01"; }

  // Only leave, modify and save act here: the other record commands have no key.
  void modesPrc(int mode, int hide) override {
    OneRec::modesPrc(mode, hide);
    // Comes after the base call, which would otherwise have the last word on these commands. The
    // loop counts on the ids from ID_ADD to ID_PDN being consecutive.
    for (int id = ID_ADD; id <= ID_PDN; ++id)
      if (id != ID_MOD) dudModStat(id, 1);
  }

  // A data folder whose parameter record is missing gets it at the first modify, so the save
  // has its record.
  void modPrc() override {
    getStr1();
    d0select(table1());
    // The record is added only when the seek fails, and filled only when add_rec2 returns 0. It is
    // written before the unlock, and curRec is set to it before the modify starts.
    if (seek2(keyStr1.c_str(), srcName, __LINE__) != 0 && add_rec2(srcName, __LINE__) == 0) {
      f4assign(d4field(table1(), "SEQ_NO"), "01");
      d4write(table1(), -1);
      d4unlock(table1());
      curRec = d4recNo(table1());
    }
    // Goes straight to WinInpt, so a modPrc of OneRec would not run here.
    WinInpt::modPrc();
  }

  void scrGet(int i) override {
    // The default goes in before the base call, and only into an empty field, so a stored path is
    // kept.
    if (i == kBackup && text(kBackup).empty()) setText(kBackup, default_dir);
    OneRec::scrGet(i);
  }

  // Returns 1 to refuse a field and 0 to accept it. Field 6 must still be Y or N; field 7, a text
  // line, passes unchecked.
  int fieldRule(int i) override {
    if (i <= kLastFlag) {
      if (text(i) == "Y" || text(i) == "N") return 0;
      say("請輸入 Y 或 N !");
      return 1;
    }
    // The folder is tested where it is, without entering it: a warning only.
    if (i == kBackup && !text(kBackup).empty()) {
      struct stat st;
      const std::string path = text(kBackup);
      // st is read only once stat has succeeded. On a folder X_OK asks for the right to enter it.
      if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
        say2("備份路徑不存在!", path);
    }
    return 0;
  }
};

}  // namespace
}  // namespace kvd1

void SYS_MAST(Code4* code, CWnd* parent) { kvd1::runModule<kvd1::Q16>(code, parent); }

