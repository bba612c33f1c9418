// OneRec: the one-record module run from its descriptor (one_rec_desc.h) on the form WinInpt.
//
// What every module gets from here:
//   - the window: title, module id and build stamp, the fields made from the descriptor (value
//     buffers owned here), the prompts, thousands separators, 6 cells of padding;
//   - the tables: each definition checked in mode 0, then each table opened shared (table 1
//     first) and the table states saved; the window opens on the last record (or the first);
//   - showing and saving a record: every field that names a table field is read from, and
//     written to, the current record of table 1 (dates as CCYYMMDD in the record);
//   - the field cycle: entering a blank field with fillFrom copies that field's text; leaving a
//     field runs chkFid, which tests nothing after Up or when the focus goes back (except to field
//     0, and except during a save's whole-form check), then the module's fieldRule and, for the
//     code field, the code rules by mode;
//   - the pick lists of the descriptor and the find-by-name command;
//   - closing: controls, buffers, the shared expression and relation freed, every table of the
//     engine instance closed, the data folder current again.
//
// Code rules (the key is getStr1's text, sought in table 1's own tag):
//   add      found: "此為存在資料!", that record shown, browse mode, refused; blank:
//            "代號,不得空白!", refused
//   inquire  found: shown, browse mode; not found: "查無此代號!", refused
//   modify   not found: "不存在資料,不得修改!"; copy found: "此為已存在代號,不得拷備!";
//   change   found: "目的號已存在,不得改號!" (also for the unchanged code), each refused
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Win_inpt.h"
#include "dbase.h"
#include "shared/one_rec_desc.h"

namespace kvd1 {

class OneRec : public WinInpt {
 public:
  OneRec(const OneRecDesc& desc, Code4* code, term::Window* parent);
  ~OneRec() override;

  int Create1() override;
  // The clean-up at the window's end (the entry calls it after the modal loop).
  virtual void free();

  // ---- values of the fields, for the modules and the tests -----------------------------------
  std::string text(int i);  // without trailing blanks ("" for a number or a button)
  void setText(int i, std::string_view t);
  double& number(int i);
  Data4* table(const char* alias) const { return cb ? code4data(cb, alias) : nullptr; }
  Data4* table1() const { return table1_; }

 protected:
  // The module's own rule for leaving field i (after the entry conditions); 1 refuses.
  virtual int fieldRule(int i) { (void)i; return 0; }
  // The code rules above; a module may add to them.
  virtual int codeRule();
  // Seeks keyStr1 in table 1's own tag: true when a record of that key is current.
  bool seekKey();
  // Shows the current record of table 1 and returns to browse mode.
  void showCurrent();
  // A box of one or two lines (level 0).
  void say2(const char* line1, const std::string& line2);
  // The pick list of pick (the field's text is read back first); 1 when a row was chosen (its
  // value is in the field, an Enter has moved on), 0 closed without a choice, -1 nothing shown.
  int runPick(const PickDef& pick);
  // After a chosen row's value went into field i, before the Enter that moves on.
  virtual void afterPick(int i) { (void)i; }
  // A pick list over table t from its current record, rows from the parsed row expression.
  int runList(Data4* t, const char* heads, const char* rowExpr, int mode);

  // The module's own commands, added after the record commands and the find command.
  virtual void addCommands() {}
  void intFid() override;
  int chkFil() override;
  int useDat() override;
  void getVar() override;
  void repVar() override;
  void getStr1() override;
  void getStr2() override;
  void scrGet(int i) override;
  int chkFid(int i) override;
  void plist(int i) override;
  int winDat(std::string& buf) override;
  int chkOvr(int mode) override;
  void preFidStyle(int i, unsigned& style) override;
  void afterCreateFid(int i) override;
  void dspScr(term::Canvas& dc) override;
  void onCommand(int id) override;
  void OnDestroy() override;

  const OneRecDesc& desc;
  std::string prefixField_;  // the table field a prefixed pick list compares with range_key

 private:
  void findByName();

  std::vector<scrfid_st> fids_;
  std::vector<std::string> texts_;  // the text values (limit + 1 bytes each)
  std::vector<double> numbers_;
  Data4* table1_ = nullptr;
  double noNumber_ = 0;  // what number() gives for a field without a number
  bool freed_ = false;
};

// Runs a module window: built on this stack, created, run modally, cleaned up.
template <class Module>
void runModule(Code4* code, term::Window* parent) {
  Module w(code, parent);
  w.Create1();
  w.DoModal();
  w.free();
}

}  // namespace kvd1
