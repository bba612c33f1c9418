// A small employee form on the one-record frame: the module the framework's tests drive (by keys
// on the headless screen, and as the program emp_form in a pseudo-terminal). It keeps EMP_MAST
// with the code, a pick-list button, the name, the sex code, the birthday (a date in its mask
// form) and the telephone.
#pragma once

#include "Win_inpt.h"

class EmpForm : public WinInpt {
 public:
  enum : int { kCode, kPick, kName, kSex, kBirth, kTel, kFields };
  EmpForm(Code4* cb, term::Window* parent);
  ~EmpForm() override;

  int Create1() override;
  void intFid() override;
  int chkFil() override;
  int useDat() override;
  void getVar() override;
  void repVar() override;
  void getStr1() override;
  int chkFid(int i) override;
  void plist(int i) override;
  int winDat(std::string& buf) override;
  void dspScr(term::Canvas& dc) override;

  scrfid_st fids[kFields];
  char code[6], name[9], sex[2], birth[9], tel[13], none[1] = {0};
};

// Runs the form over the engine instance until it closes; its result.
int EMP_FORM(Code4* cb, term::Window* parent);
