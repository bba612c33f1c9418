/*
 * Shows, browses and saves documents that exist only as runs of records sharing the key kind +
 * number in MIO_MAST. Setup lays out the fields, opens the table and starts on the last document.
 * Screen fields are bound to the header buffers and to each Line, so loading copies record fields
 * into those buffers and saving reads them back. keyStr1 holds the key typed on screen and keyStr2
 * that of the current record; comparing such keys tells where a document ends.
 */
#include "lines_doc.h"

#include <cstdio>
#include <cstring>

#include "P0msg.h"
#include "dbase.h"
#include "platform/codepage/codepage.h"

namespace {
const char* const kSrc = "lines_doc";
const char* const kKind = "1A";

// f4str returns a buffer that the next call reuses, so the text is copied at once; a null table or
// field gives an empty string.
std::string fieldText(Data4* d, const char* name) {
  Field4* f = d ? d4field(d, name) : nullptr;
  return f ? std::string(f4str(f)) : std::string();
}

// dst needs width + 1 bytes: "C1" at width 4 is stored as "C1" plus two blanks and the terminator.
void copyText(char* dst, const std::string& src, std::size_t width) {
  std::string s = src.substr(0, width);
  s.resize(width, ' ');
  std::memcpy(dst, s.c_str(), width + 1);
}
}  // namespace

LinesDoc::LinesDoc(Code4* c) : WinShet(490, nullptr, 60, 12, 9, 5, 4, 490) { assignCb(c); }

int LinesDoc::Create1() {
  WinShet::Create1();
  // Modifying starts at the field after this index, so 0, the number, starts it on the customer.
  keyEnd = 0;
  hedFids1 = 0;
  hedFids2 = kHead;
  linFids = kCols;
  pageLins = kPage;
  linRows = 1;
  intPools(sizeof(Line));
  *fidRec(kNo) = fid(0, 6, 'C', 8, 0, 'G', no, "CEDIT");
  *fidRec(kCus) = fid(0, 22, 'C', 4, 0, 'G', cus, "CEDIT");
  *fidRec(kThr) = fid(0, 34, 'C', 1, 0, 'L', thr, "CEDIT");
  // The line templates carry no value pointer; stufPtr binds each line's fields to its own Line.
  tpl[kSeq] = fid(2, 0, 'C', 2, 0, 'L', nullptr, "CEDIT");
  tpl[kMat] = fid(2, 3, 'C', 18, 0, 'G', nullptr, "CEDIT");
  tpl[kAmou] = fid(2, 22, 'N', 6, 0, 'G', nullptr, "CEDIT");
  linTpl = tpl;
  intLines();
  createLinBar();
  intVar();
  if (chk_mio(0, this) < 0 || useDat(0) < 0) return -1;
  edgeBottom();
  loadCur();
  startBrowse();
  return 0;
}

int LinesDoc::useDat(int) { return net_use2("MIO_MAST", kSrc, __LINE__); }

void LinesDoc::stufPtr(int line) {
  Line* l = lineAt<Line>(line);
  int base = hedCount() + line * linFids;
  fidRec(base + kSeq)->value = l->seq;
  fidRec(base + kMat)->value = l->mat;
  fidRec(base + kAmou)->value = &l->amou;
}

void LinesDoc::getStr1() { keyStr1 = std::string(kKind) + fidRec(kNo)->text(); }

void LinesDoc::getStr2() {
  keyStr2 = fieldText(cur_data, "IO_C") + fieldText(cur_data, "WAY_C") + fieldText(cur_data, "MIO_NO");
}

int LinesDoc::edgeTest() {
  return cur_data && fieldText(cur_data, "IO_C") + fieldText(cur_data, "WAY_C") == kKind ? 0 : 1;
}

void LinesDoc::edgeTop() { seek2(kKind, kSrc, __LINE__); }

void LinesDoc::edgeBottom() {
  // "1Az" sorts after the numeric document numbers, so the seek lands just past the kind and one
  // step back reaches its last line.
  seek2("1Az", kSrc, __LINE__);
  if (edgeTest()) skip2(-1, kSrc, __LINE__);
}

void LinesDoc::getVar() { loadDoc(); }

void LinesDoc::getHed() {
  copyText(no, fieldText(cur_data, "MIO_NO"), 8);
  copyText(cus, fieldText(cur_data, "CUS_NO"), 4);
  copyText(thr, fieldText(cur_data, "THR_C"), 1);
}

void LinesDoc::getLin(int line) {
  Line* l = lineAt<Line>(line);
  copyText(l->seq, fieldText(cur_data, "SEQ_NO"), 2);
  copyText(l->mat, fieldText(cur_data, "MAT_NO"), 18);
  l->amou = f4double(d4field(cur_data, "AMOU"));
}

// Add and modify: the lines with a product, in order, under the whole-table lock.
int LinesDoc::wrtPrc() {
  if (curMode != 1 && curMode != 3) return 0;
  getStr1();
  std::string key = keyStr1;
  if (std::string(no).find_first_not_of(' ') == std::string::npos) {
    msg(0, cp::tr("單號不得空白!").c_str(), nullptr);
    return 0;
  }
  if (fil_lock2(kSrc, __LINE__) != 0) {
    msg(0, cp::tr("網路錯誤,作業中止!").c_str(), nullptr);
    unlock_all();
    return 0;
  }
  seek2(key.c_str(), kSrc, __LINE__);
  getStr2();
  // Checked under the lock, so no other station can add or remove the document before the writes
  // below.
  bool stored = !d4eof(cur_data) && keyStr2 == key;
  if (stored != (curMode == 3)) {  // a new number taken, or the document gone meanwhile
    msg(0, cp::tr("網路錯誤,作業中止!").c_str(), nullptr);
    unlock_all();
    return 0;
  }
  int n = 0;
  for (int line = 0; line <= lastLin; ++line) {
    Line* l = lineAt<Line>(line);
    if (std::string(l->mat).find_first_not_of(' ') == std::string::npos) continue;
    char seq[12];
    // Only lines with a product are counted, so blank lines leave no gap in the numbering.
    std::snprintf(seq, sizeof seq, "%02d", ++n % 100);
    if (seek2((key + seq).c_str(), kSrc, __LINE__) != 0 || fieldText(cur_data, "SEQ_NO") != seq)
      if (add_rec2(kSrc, __LINE__) != 0) break;
    f4assign(d4field(cur_data, "IO_C"), "1");
    f4assign(d4field(cur_data, "WAY_C"), "A");
    f4assign(d4field(cur_data, "MIO_NO"), no);
    f4assign(d4field(cur_data, "CUS_NO"), cus);
    f4assign(d4field(cur_data, "SEQ_NO"), seq);
    f4assign(d4field(cur_data, "MAT_NO"), l->mat);
    f4assignDouble(d4field(cur_data, "AMOU"), l->amou);
    d4write(cur_data, -1);
  }
  // The stored lines beyond the last one written go.
  seek2(key.c_str(), kSrc, __LINE__);
  // If five stored lines became three, 04 and 05 are deleted; the key is read again after every
  // skip to stop at the next document.
  for (getStr2(); !d4eof(cur_data) && keyStr2 == key; getStr2()) {
    if (std::atoi(fieldText(cur_data, "SEQ_NO").c_str()) > n) d4delete(cur_data);
    skip2(1, kSrc, __LINE__);
  }
  d4flush(cur_data);
  unlock_all();
  if (curMode == 1) {
    addPrc(0);
  } else {
    // The loop above left the table past this document, so it is sought again before reloading.
    seek2(key.c_str(), kSrc, __LINE__);
    intVar();
    getVar();
    dspFid(0);
    updModStr(0);
  }
  return 1;
}

void LinesDoc::dspScr(term::Canvas& dc) {
  Say(dc, 0, 0, cp::tr("單號:"));
  Say(dc, 0, 16, cp::tr("客戶:"));
  Say(dc, 0, 28, cp::tr("線別:"));
  Say(dc, 1, 0, cp::tr("序 品號               數量"));
}

void LinesDoc::onCommand(int id) {
  if (id >= kProbe) {
    if (onTest) onTest(id);
    return;
  }
  WinShet::onCommand(id);
}
