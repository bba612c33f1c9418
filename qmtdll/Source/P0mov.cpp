// Opening, positioning, locking and copying records (see P0mov.h).
#include "P0mov.h"

#include <strings.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "P0glob.h"
#include "P0msg.h"
#include "P0proc.h"
#include "platform/codepage/codepage.h"
#include "platform/xbase/file4.h"

namespace {

constexpr const char* kSelf = "Source/P0mov";
// Byte positions of the engine's locks (shared by every xBase program on the folder).
constexpr long long kAppendByte = 0x7FFFFFFE;
constexpr long long kOpenByte = 0x7FFFFFFF;

void where(const char* source, unsigned line) {
  cur_file = source ? source : "";
  cur_line = line;
}

// The tag key expression's value on the current record begins with key.
bool keyBegins(Tag4* tag, const char* key) {
  char* value = nullptr;
  int len = expr4vary(t4expr(tag), &value);
  size_t klen = std::strlen(key);
  return len >= 0 && static_cast<size_t>(len) >= klen && std::memcmp(value, key, klen) == 0;
}

void skipDeletedForward(Data4* data) {
  while (!d4eof(data) && d4deleted(data))
    if (d4skip(data, 1) < 0) break;
}

uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The record count the file's length holds, or -1 when the header makes no sense.
long long countByLength(const unsigned char* hdr, long long fileLen) {
  unsigned headerLen = hdr[8] | hdr[9] << 8;
  unsigned recLen = hdr[10] | hdr[11] << 8;
  long long len = fileLen & 0xFFFFFFFFLL;
  if (recLen == 0 || headerLen < 32 || len < headerLen) return -1;
  return (len - headerLen) / recLen;
}

// One lock attempt at a time; while another user holds the lock (50) the wait shows in the
// status line and is tried again every 200 ms; Esc ends it as -1, other keys are dropped.
template <class Try>
int lockWaiting(Code4* cb, Try attempt) {
  int oldAttempts = code4lockAttempts(cb, 1);
  int rc = attempt();
  if (rc == r4locked) {
    qmt::showStatus(qmt::lockWaitText());
    while (rc == r4locked) {
      int key = qmt::waitKey(200);
      if (key == 27) {
        rc = -1;
        break;
      }
      rc = attempt();
    }
    qmt::showStatus("");
  }
  code4lockAttempts(cb, oldAttempts);
  return rc == 0 ? 0 : -1;
}

bool isMemo(Field4* f) {
  int t = f4type(f);
  return t == r4memo || t == r4gen || (t == r4double && f4len(f) != 8);
}

// One field by value; memo contents travel as contents, never as block numbers.
void copyField(Field4* dest, Field4* src) {
  if (isMemo(src)) {
    const char* p = f4memoPtr(src);
    unsigned n = f4memoLen(src);
    if (isMemo(dest))
      f4memoAssignN(dest, p ? p : "", n);
    else
      f4assignN(dest, p ? p : "", n);
  } else if (isMemo(dest)) {
    std::string text(f4str(src));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    f4memoAssign(dest, text.c_str());
  } else {
    f4assignField(dest, src);
  }
}

// Every field of src into the same-named field of dest, from the last field to the first, but
// those named in keep.
void copyRecord(Code4* cb, Data4* dest, Data4* src, const std::vector<std::string>& keep) {
  int oldReport = code4errFieldName(cb, 0);
  for (int j = d4numFields(src); j >= 1; --j) {
    Field4* sf = d4fieldJ(src, j);
    Field4* df = d4field(dest, f4name(sf));
    if (!df) continue;
    bool kept = false;
    for (const std::string& k : keep) kept = kept || k == f4name(df);
    if (!kept) copyField(df, sf);
  }
  code4errorCode(cb, 0);
  code4errFieldName(cb, oldReport);
}

}  // namespace

const char* qmt::lockWaitText() { return cp::tr("資料鎖定中,等待其他使用者釋放...(按ESC中止)").c_str(); }

int net_use1(Code4* cb, Data4*& data, Tag4*& tag, const char* name, const char* source,
             unsigned line) {
  int oldAttempts = code4lockAttempts(cb, WAIT4EVER);
  code4errOpen(cb, 0);
  debug_info = std::string("net_use(") + (name ? name : "") + ")";
  where(source, line);
  std::string file(name ? name : "");
  if (file.find('.') == std::string::npos) file += ".dbf";
  file = get_dbfpath(file.c_str());
  std::string found = xb_os::findCaseless(file);
  if (!found.empty()) checkDbfHeader(*cb, found.c_str());
  Data4* opened = d4open(cb, file.c_str());
  code4lockAttempts(cb, oldAttempts);
  code4errOpen(cb, 1);
  debug_info = " ";
  if (!opened) {
    code4errorCode(cb, 0);
    return -1;
  }
  data = opened;
  tag = d4tagDefault(opened);
  d4tagSelect(opened, tag);
  d4top(opened);
  return 0;
}

int checkDbfHeader(Code4& cb, const char* path) {
  FILE4 f;
  int oldErrOpen = code4errOpen(&cb, 0);
  int rc = file4open(&f, &cb, path, 0);
  code4errOpen(&cb, oldErrOpen);
  if (rc != 0) {
    code4errorCode(&cb, 0);
    return rc == r4noOpen ? 0 : rc;
  }
  unsigned char hdr[32];
  rc = file4readAll(&f, 0, hdr, sizeof hdr);
  if (rc != 0) {
    file4close(&f);
    return rc;
  }
  long long counted = countByLength(hdr, file4len(&f));
  if (counted < 0) {
    file4close(&f);
    return e4data;
  }
  if (uint32_t(counted) == le32(hdr + 4)) return file4close(&f);
  if (cb.readOnly || f.isReadOnly) {
    file4close(&f);
    return 1;
  }
  // Repair only where no other program could be changing the count right now: not while the
  // table is open exclusively elsewhere, nor during an append or a whole-table lock.
  xb_os::Os& os = xb_os::current();
  int lockRc = os.lock(f.fd, kOpenByte, 1, xb_os::LockKind::shared);
  if (lockRc == 0) lockRc = os.lock(f.fd, kAppendByte, 1, xb_os::LockKind::exclusive);
  if (lockRc == 0) {
    int oldAttempts = code4lockAttempts(&cb, 1);  // the repair never waits for a lock
    lockRc = file4lock(&f, 4, 4);
    code4lockAttempts(&cb, oldAttempts);
  }
  if (lockRc != 0) {
    file4close(&f);
    return lockRc > 0 ? r4locked : lockRc;
  }
  int writeRc = file4readAll(&f, 0, hdr, sizeof hdr);
  if (writeRc == 0) {
    counted = countByLength(hdr, file4len(&f));
    if (counted >= 0 && uint32_t(counted) != le32(hdr + 4)) {
      unsigned char n[4] = {uint8_t(counted), uint8_t(counted >> 8), uint8_t(counted >> 16),
                            uint8_t(counted >> 24)};
      writeRc = file4write(&f, 4, n, 4);
    }
  }
  file4unlock(&f, 4, 4);
  int closeRc = file4close(&f);  // drops the other locks with the descriptor
  return writeRc != 0 ? writeRc : closeRc;
}

int d0use_excl(Code4* cb, Data4*& data, const char* name) {
  int oldMode = code4accessMode(cb, OPEN4DENY_WRITE);
  int oldErrOpen = code4errOpen(cb, 0);
  Data4* opened = d4open(cb, name);
  code4accessMode(cb, oldMode);
  code4errOpen(cb, oldErrOpen);
  if (!opened) {
    code4errorCode(cb, 0);
    return -1;
  }
  data = opened;
  return 0;
}

void top1(Data4* data, const char* source, unsigned line) {
  where(source, line);
  d4top(data);
  while (!d4eof(data) && d4deleted(data)) {
    d4skip(data, 1);
    if (d4eof(data)) {
      d4skip(data, -1);
      break;
    }
  }
}

void bottom1(Data4* data, const char* source, unsigned line) {
  where(source, line);
  d4bottom(data);
  while (!d4eof(data) && !d4bof(data) && d4deleted(data)) d4skip(data, -1);
}

void skip1(Code4* cb, Data4* data, long n, const char* source, unsigned line) {
  where(source, line);
  if (n == 0) return;
  d4skip(data, n);
  const long step = n > 0 ? 1 : -1;
  while (!d4bof(data) && !d4eof(data) && d4deleted(data)) {
    if (d4skip(data, step) < 0 &&
        yn_msg(cp::tr("skip 錯誤,索引檔有問題,中止程式?(y/n)",
                      "skip 错误,索引档有问题,中止程式?(y/n)").c_str()))
      qmt::endProcess(cb, 1);
  }
}

void go1(Data4* data, long rec, const char* source, unsigned line) {
  where(source, line);
  debug_info = "go(" + std::to_string(rec) + ")";
  d4go(data, rec);
  debug_info = " ";
}

int seek1(Data4* data, const char* key, const char* source, unsigned line) {
  where(source, line);
  if (!key || !*key) {
    top1(data, kSelf, 189);
    debug_info = " ";
    return 0;
  }
  debug_info = std::string("seek(") + key + ")";
  // In record order the engine seeks in the table's default tag; only a found record needs the
  // selected tag (its key is compared with the one sought).
  int rc = d4seek(data, key);
  if (rc == r4success) {
    skipDeletedForward(data);
    Tag4* tag = d4tagSelected(data);
    if (d4eof(data)) {
      rc = r4eof;
    } else if (!tag) {
      where(kSelf, 199);
      u0error(-999, "cur_tag==NULL");
      rc = e4tagName;
    } else {
      rc = keyBegins(tag, key) ? r4success : r4after;
    }
  } else if (rc == r4after) {
    skipDeletedForward(data);
    rc = d4eof(data) ? r4eof : r4after;
  }
  debug_info = " ";
  return rc;
}

int rel_seek1(Data4* data, const char* key, const char* source, unsigned line) {
  int rc = seek1(data, key, source, line);
  if (rc != 0) d4goEof(data);
  return rc;
}

int rel_skip2(Code4* cb, Data4* data, const char* key) {
  Tag4* tag = d4tagSelected(data);
  if (!tag) {
    where(kSelf, 223);
    u0error(-999, "cur_tag==NULL");
    d4goEof(data);
    return 2;
  }
  if (!key) key = "";
  if (!d4eof(data) && keyBegins(tag, key)) skip1(cb, data, 1, kSelf, 229);
  if (d4eof(data) || !keyBegins(tag, key)) {
    d4goEof(data);
    return 2;
  }
  return 1;
}

int add_rec1(Code4* cb, Data4* data, const char* source, unsigned line) {
  where(source, line);
  int rc = lockWaiting(cb, [&] { return d4lockAppend(data); });
  if (rc == 0) {
    // a blank record is live even when the record current before was deleted
    if (d4appendStart(data, 0) != 0) return -1;
    d4blank(data);
    d4recall(data);
    if (d4append(data) != 0) rc = -1;
  }
  return rc;
}

int fil_lock1(Code4* cb, Data4* data, const char* source, unsigned line) {
  where(source, line);
  return lockWaiting(cb, [&] { return d4lockAll(data); });
}

int rec_lock1(Code4* cb, Data4* data, long rec, const char* source, unsigned line) {
  where(source, line);
  if (rec < 1) return -1;
  return lockWaiting(cb, [&] { return d4lock(data, rec); });
}

void unlock_all2(Code4* cb) { code4unlock(cb); }

void apd_rec2(Code4* cb, Data4* dest, Data4* src) {
  d4appendStart(dest, 0);
  d4blank(dest);
  d4recall(dest);  // the copy is live, whatever the record current before
  copyRecord(cb, dest, src, {});
  d4append(dest);
}

void rep_rec2(Code4* cb, Data4* dest, Data4* src) { copyRecord(cb, dest, src, {}); }

void rep_rec2(Code4* cb, Data4* dest, Data4* src, const char* keep, ...) {
  std::vector<std::string> names;
  va_list ap;
  va_start(ap, keep);
  for (const char* k = keep; k; k = va_arg(ap, const char*)) names.emplace_back(k);
  va_end(ap);
  copyRecord(cb, dest, src, names);
}

void rep_fid2(Data4* dest, Data4* src, const char* srcField, const char* destField) {
  if (!dest || !src) return;
  // a field name one of the tables lacks is no engine error here
  Code4* srcCb = d4codeBase(src);
  int oldReport = code4errFieldName(srcCb, 0);
  Field4* sf = d4field(src, srcField);
  code4errFieldName(srcCb, oldReport);
  Code4* destCb = d4codeBase(dest);
  oldReport = code4errFieldName(destCb, 0);
  Field4* df = d4field(dest, destField ? destField : srcField);
  code4errFieldName(destCb, oldReport);
  if (sf && df) copyField(df, sf);
}

int cal_open2(Code4* cb) {
  int n = 0;
  for (Data4* d = code4dataFirst(cb); d; d = code4dataNext(cb, d)) n += d4tagDefault(d) ? 2 : 1;
  return n;
}

int get_are1(Code4* cb, const char* alias) {
  int pos = 1;
  for (Data4* d = code4dataFirst(cb); d; d = code4dataNext(cb, d), ++pos)
    if (strncasecmp(d4alias(d), alias ? alias : "", 15) == 0) return pos;
  return -1;
}

void do1(const char* source, unsigned line) { where(source, line); }

const char* get_dbfpath(const char* name) {
  // Paths use "/"; a "\" that is a character of its own (not a trail byte) is a separator.
  static std::string path;
  path = name ? name : "";
  for (size_t i = 0; i < path.size(); i += cp::charLen(path, i))
    if (path[i] == '\\') path[i] = '/';
  return path.c_str();
}
