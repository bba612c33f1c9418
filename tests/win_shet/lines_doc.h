// A small document module on the sheet: the movement lines of kind "1A" in MIO_MAST, one
// document per MIO_NO. Header: the number (key), the customer and the product line (shown only);
// lines of four rows a page: the line number (shown only), the product and the quantity.
// The save writes the lines in order as SEQ_NO 01, 02 … and removes the stored lines beyond.
#pragma once

#include <functional>
#include <string>

#include "Win_shet.h"

class LinesDoc : public WinShet {
 public:
  enum : int { kNo, kCus, kThr, kHead };            // header fields
  enum : int { kSeq, kMat, kAmou, kCols };           // line columns
  static constexpr int kPage = 4;
  static constexpr int kProbe = 900;  // commands from 900 on are the test's own (onTest)
  struct Line {
    char seq[3];
    char mat[19];
    double amou;
  };

  explicit LinesDoc(Code4* cb);
  int Create1() override;
  int useDat(int reopen) override;
  void stufPtr(int line) override;
  void getStr1() override;
  void getStr2() override;
  int edgeTest() override;
  void edgeTop() override;
  void edgeBottom() override;
  void getVar() override;
  void getHed() override;
  void getLin(int line) override;
  int wrtPrc() override;
  void dspScr(term::Canvas& dc) override;
  void onCommand(int id) override;

  std::function<void(int)> onTest;
  char no[9] = {}, cus[5] = {}, thr[2] = {};
  scrfid_st tpl[kCols];
};
