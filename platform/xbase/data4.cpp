// Tables: create, open, close, and what a table tells about itself (fields, widths, names).
//
// A table is opened by one open of its file (one open file description), so its locks are its
// own: two opens in one process, or two engine instances, conflict as two users would.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/xbase/table4.h"

namespace xb4 {
namespace {

// Turns table files into open Data4 objects and back, and answers questions about their fields and
// names. Opening and creating both take the open byte, build the object through attach, then add
// memo file, production index and journal in that order. Each step relies on the earlier ones, so
// a failure undoes just what has been set up so far. Closing writes record, indexes and store
// before it gives up the journal and the file's locks. Field lookups work on the list that attach
// built and return pointers into it.
std::string upper(const std::string& s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The dot is sought only after the last slash, so dots in folder names do not count:
// "/a.b/stock.old.dbf" gives "stock.old".
std::string aliasOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

// Tells which fields are blank as zero bytes instead of spaces. Memo and general fields depend on
// the table's version, because their block reference is either binary or text.
bool binaryField(const Field4& f, bool binaryMemo) {
  switch (f.type) {
    case 'I': case 'B': case 'Y': case 'T': case '0': return true;
    case 'M': case 'G': return binaryMemo;
    default: return false;
  }
}

// Builds the Data4 side of a decoded header; the open file and locks are already in place.
Data4* attach(Code4* c4, const std::string& path, int fd, const xb_dbf::Header& hdr, bool excl,
              bool ro) {
  auto* d4 = new Data4;
  auto* t = new Table4;
  d4->tableState = t;
  d4->codeBase = c4;
  d4->path = path;
  d4->alias = aliasOf(path);
  d4->exclusive = excl;
  d4->readOnly = ro;
  t->fd = fd;
  t->hdr = hdr;
  t->diskCount = hdr.count;
  t->binaryMemo = xb_dbf::memoIsBinary(hdr.version);
  int nullBit = 0;
  // Callers get pointers into this vector, so it must not grow once the table has been handed out.
  d4->fields.reserve(hdr.fields.size());
  for (const xb_dbf::FieldDesc& fd_ : hdr.fields) {
    if (fd_.type == '0') {  // the system field of the null flags stays out of the field list
      t->nullOffset = static_cast<int>(fd_.offset);
      t->nullLen = fd_.len;
      continue;
    }
    Field4 f;
    f.data = d4;
    f.name = fd_.name;
    f.type = fd_.type;
    f.len = fd_.len;
    f.dec = fd_.dec;
    f.offset = fd_.offset;
    f.flags = fd_.flags;
    // Bits are numbered over the nullable fields alone, in field order: if only the second and
    // fifth fields are nullable, they get bits 0 and 1.
    if (f.flags & 0x02) f.nullBit = nullBit++;
    if (f.type == 'M' || f.type == 'G') t->hasMemo = true;
    d4->fields.push_back(std::move(f));
  }
  // With nine nullable fields and one flag byte, 9 > 8 holds and every field loses its bit, so no
  // field reads or sets a bit outside the flag bytes.
  if (t->nullOffset < 0 || static_cast<unsigned>(nullBit) > t->nullLen * 8)
    for (Field4& f : d4->fields) f.nullBit = -1;  // no room for the flags: nothing is null
  // emplace keeps an existing entry, so if a file holds two fields of one name, the lookup finds
  // the first.
  for (size_t i = 0; i < d4->fields.size(); ++i) t->byName.emplace(d4->fields[i].name, static_cast<int>(i));
  d4->recWidth = hdr.recLen;
  d4->headerLen = hdr.headerLen;
  // The blank record starts as all spaces, which also makes its deleted flag read as not deleted;
  // binary fields and null flags are then overwritten with zeros.
  t->blank.assign(hdr.recLen, ' ');
  for (const Field4& f : d4->fields)
    if (binaryField(f, t->binaryMemo)) std::memset(t->blank.data() + f.offset, 0, f.len);
  if (t->nullOffset >= 0) std::memset(t->blank.data() + t->nullOffset, 0, t->nullLen);
  d4->record = t->blank;
  d4->recordOld = t->blank;
  int y, mo, d, h, mi, s;
  xb_os::current().now(&y, &mo, &d, &h, &mi, &s);
  // The header stores the year as an offset from 1900, so 2024 becomes 124.
  t->hdr.yy = static_cast<unsigned char>(y - 1900);
  t->hdr.mm = static_cast<unsigned char>(mo);
  t->hdr.dd = static_cast<unsigned char>(d);
  setCacheSize(d4);
  if (!excl) mapHead(t, ro);
  c4->impl->open.push_back(d4);
  return d4;
}

// Takes the table out of the instance's list and frees both halves, with Table4 going first
// because it is reached through d4. The file descriptor is not closed here; callers do that
// before, while they can still read it.
void detach(Data4* d4) {
  Code4* c4 = d4->codeBase;
  auto& v = c4->impl->open;
  v.erase(std::remove(v.begin(), v.end(), d4), v.end());
  delete T(d4);
  delete d4;
}

// The open byte: shared for a shared open, exclusive for an exclusive one; one attempt only, so
// an open never waits for another user to leave.
int takeOpenByte(Code4* c4, int fd, bool excl, const std::string& path) {
  // The lock call has three outcomes: 0 is granted, a positive value means another open holds the
  // byte, and a negative one is a system error. Only the busy case is silenced by errOpen; a
  // system error is always reported.
  int rc = xb_os::current().lock(fd, kOpenByte, 1,
                                 excl ? xb_os::LockKind::exclusive : xb_os::LockKind::shared);
  if (rc == 0) return 0;
  if (rc > 0) {
    if (!c4->errOpen) return c4->errorCode = r4noOpen;
    return error4describe(c4, e4open, 0,
                          excl ? "table is in use by another user" : "table is open exclusively by another user",
                          path.c_str(), nullptr);
  }
  return error4describe(c4, e4lock, rc, "cannot lock", path.c_str(), xb_os::current().errorText(rc).c_str());
}

int openFailed(Code4* c4, const std::string& path, int rc) {
  // With errOpen off, a missing or unreadable table is a condition and not an error: the instance
  // holds r4noOpen and no error is described.
  if (!c4->errOpen) return c4->errorCode = r4noOpen;
  return error4describe(c4, e4open, 0, "cannot open table", path.c_str(), xb_os::current().errorText(rc).c_str());
}

}  // namespace
}  // namespace xb4

using namespace xb4;

Data4* d4open(Code4* c4, const char* name) {
  if (!c4 || !name || !*name) {
    if (c4) error4(c4, e4parmNull, 0);
    return nullptr;
  }
  if (!c4->impl) code4init(c4);
  xb_os::Os& os = xb_os::current();
  std::string wanted = withExtension(name);
  std::string path = xb_os::findCaseless(wanted);
  if (path.empty()) {
    openFailed(c4, wanted, -ENOENT);
    return nullptr;
  }
  path = absolutePath(path);
  bool ro = c4->readOnly != 0;
  bool excl = c4->accessMode != OPEN4DENY_NONE;
  int fd = os.open(path, ro ? xb_os::OpenMode::read : xb_os::OpenMode::readWrite);
  if (fd == -EACCES || fd == -EROFS) {  // a file marked read-only opens for reading only
    fd = os.open(path, xb_os::OpenMode::read);
    ro = true;
  }
  if (fd < 0) {
    openFailed(c4, path, fd);
    return nullptr;
  }
  // A read-only open always takes the shared lock, even when accessMode asks for exclusive use,
  // and the table then reports itself as not exclusive.
  if (takeOpenByte(c4, fd, excl && !ro, path) != 0) {
    os.close(fd);
    return nullptr;
  }
  bool marked = false;
  // Recovery comes before the header is read, so that the count and layout decoded below are those
  // of the recovered file. A read-only open skips it and leaves `marked` false.
  if (!ro && journalRecover(c4, fd, path, excl, &marked) < 0) {
    os.close(fd);
    return nullptr;
  }
  static thread_local bool rebuilding = false;
  // The descriptor is closed first, since its shared lock on the open byte would block the
  // exclusive open below. `rebuilding` stops an endless loop: if the exclusive try fails, the mark
  // is still there when the table is opened shared again, and that inner call must go on to read
  // the table.
  if (marked && !excl && !rebuilding) {
    // rebuilt by an exclusive open first, when nobody else has the table open
    os.close(fd);
    int oldMode = code4accessMode(c4, OPEN4DENY_RW);
    int oldErr = c4->errOpen;
    // Failing to get the table alone is expected here, so it is kept from being reported as an
    // open error.
    c4->errOpen = 0;
    rebuilding = true;
    Data4* alone = d4open(c4, name);
    c4->errOpen = oldErr;
    code4accessMode(c4, oldMode);
    if (alone) {
      d4close(alone);
    } else {
      // The failed private attempt must not show up as the caller's error; the shared open that
      // follows sets its own result.
      c4->errorCode = 0;
      logNote(c4, "table held exclusively by a process that stopped: its indexes are rebuilt at the next open by a sole user",
              path.c_str());
    }
    Data4* again = d4open(c4, name);
    rebuilding = false;
    return again;
  }
  // header: the fixed part, then as much as the header length says, checked against the file.
  // The length is taken after the count: an append writes its record before the count (S4).
  std::vector<unsigned char> buf(65536 + 32);
  long long got = os.pread(fd, buf.data(), 32, 0);
  long long fileLen = os.size(fd);
  if (fileLen < 0) got = fileLen;
  xb_dbf::Header hdr;
  std::string bad;
  if (got < 0) {
    bad = "cannot read table header";
  } else {
    unsigned long long n = static_cast<unsigned long long>(got);
    xb_dbf::decodeFixed(buf.data(), n, &hdr);
    // The stored header length is used only when all 32 fixed bytes arrived and the length fits in
    // the file. For a length of 97, 65 more bytes are read from offset 32; otherwise decode gets
    // just the bytes read so far and judges them.
    if (n == 32 && hdr.headerLen > 32 && static_cast<long long>(hdr.headerLen) <= fileLen) {
      long long more = os.pread(fd, buf.data() + 32, hdr.headerLen - 32, 32);
      if (more > 0) n += static_cast<unsigned long long>(more);
    }
    bad = xb_dbf::decode(buf.data(), n, static_cast<unsigned long long>(fileLen), &hdr);
  }
  if (!bad.empty()) {
    error4describe(c4, e4data, 0, path.c_str(), bad.c_str(), nullptr);
    os.close(fd);
    return nullptr;
  }
  Data4* d4 = attach(c4, path, fd, hdr, excl && !ro, ro);
  // The memo file is undone by hand here, because d4close would also flush and close indexes and a
  // journal that have not been set up yet. detach comes last, as it frees d4.
  if (T(d4)->hasMemo && memoOpen(d4, path, false) < 0) {
    memoClose(d4);
    os.close(fd);
    detach(d4);
    return nullptr;
  }
  if (c4->autoOpen && xb_index::openProduction(d4) < 0) {
    d4close(d4);
    return nullptr;
  }
  // The rebuild needs the table exclusively and its indexes already loaded, which is why it
  // follows openProduction.
  if (marked && excl && !d4->indexes.empty()) {
    // its holder died while it had changed it, or its close failed: the indexes may miss what
    // the records hold (or the reverse), so they are made again from the records
    logNote(c4, "table held exclusively by a process that stopped: its indexes are rebuilt", path.c_str());
    int rc = xb_index::reindexAll(d4);
    if (rc < 0) {
      d4close(d4);
      return nullptr;
    }
    // The old journal is removed only after the rebuild succeeded, and before journalOpen sets up
    // this open's own.
    os.remove(journalPathOf(path));
  }
  if (journalOpen(d4) < 0) {
    d4close(d4);
    return nullptr;
  }
  return d4;
}

// d4open takes its modes from the instance, so the source table's modes are put there for the one
// call and restored whether or not it succeeds. The clone's alias comes from the file name again,
// not from an alias given with d4aliasSet.
Data4* d4openClone(Data4* d4) {
  if (!d4) return nullptr;
  Code4* c4 = d4->codeBase;
  int oldMode = code4accessMode(c4, d4->exclusive ? OPEN4DENY_RW : OPEN4DENY_NONE);
  int oldRo = code4readOnly(c4, d4->readOnly);
  Data4* clone = d4open(c4, d4->path.c_str());
  code4accessMode(c4, oldMode);
  code4readOnly(c4, oldRo);
  return clone;
}

static int createError(Code4* c4, const char* what, const std::string& detail) {
  return error4describe(c4, e4create, 0, what, detail.c_str(), nullptr);
}

Data4* d4create(Code4* c4, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags) {
  if (!c4 || !name || !fields) {
    if (c4) error4(c4, e4parmNull, 0);
    return nullptr;
  }
  if (!c4->impl) code4init(c4);
  xb_dbf::Header hdr;
  bool vfp = false, memo = false;
  unsigned nullable = 0;
  // A pass of its own, because the memo width depends on the whole list: a memo field takes 4
  // bytes instead of 10 even if the field that calls for the newer format comes after it.
  for (const FIELD4INFO* f = fields; f->name && *f->name; ++f) {
    char ty = static_cast<char>(std::toupper(f->type));
    if (ty == 'I' || ty == 'B' || ty == 'Y' || ty == 'T' || f->nulls) vfp = true;
    if (ty == 'M' || ty == 'G') memo = true;
    if (f->nulls) ++nullable;
  }
  // Offset 0 is the deleted flag, so fields start at 1: a C field of 10 and an N field of 5 get
  // offsets 1 and 11, and the record is 16 bytes long.
  unsigned sum = 1;
  for (const FIELD4INFO* f = fields; f->name && *f->name; ++f) {
    xb_dbf::FieldDesc d;
    d.name = upper(f->name);
    d.type = static_cast<char>(std::toupper(f->type));
    d.len = f->len;
    d.dec = f->dec;
    // Types of fixed size override the caller's length. B keeps the caller's decimals, and N and F
    // keep both values, which checkField then judges.
    switch (d.type) {
      case 'D': d.len = 8; d.dec = 0; break;
      case 'L': d.len = 1; d.dec = 0; break;
      case 'M': case 'G': d.len = vfp ? 4 : 10; d.dec = 0; break;
      case 'I': d.len = 4; d.dec = 0; break;
      case 'B': d.len = 8; break;
      case 'Y': d.len = 8; d.dec = 4; break;
      case 'T': d.len = 8; d.dec = 0; break;
      case 'C': d.dec = 0; break;
      default: break;
    }
    // The loop stops at an empty name, so `d.name[0]` is there to be tested.
    bool nameOk = d.name.size() <= 10 &&
                  std::all_of(d.name.begin(), d.name.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                  }) &&
                  !std::isdigit(static_cast<unsigned char>(d.name[0]));
    if (!nameOk) {
      error4describe(c4, e4fieldName, 0, "field name not allowed", d.name.c_str(), name);
      return nullptr;
    }
    // Type '0' is reserved for the null-flags field added below, so a caller may not ask for it.
    std::string bad = d.type == '0' ? "unknown field type" : xb_dbf::checkField(d);
    if (!bad.empty()) {
      error4describe(c4, e4fieldType, 0, bad.c_str(), d.name.c_str(), name);
      return nullptr;
    }
    // Names are already in upper case here, so "Name" and "NAME" count as duplicates.
    for (const xb_dbf::FieldDesc& o : hdr.fields)
      if (o.name == d.name) {
        error4describe(c4, e4fieldName, 0, "duplicate field name", d.name.c_str(), name);
        return nullptr;
      }
    if (f->nulls) d.flags |= 0x02;
    if (d.type == 'G') d.flags |= 0x04;  // general fields hold binary data
    d.offset = sum;
    sum += d.len;
    hdr.fields.push_back(std::move(d));
  }
  if (hdr.fields.empty()) {
    createError(c4, "table without fields", name);
    return nullptr;
  }
  if (nullable > 0) {
    xb_dbf::FieldDesc n;
    n.name = "_NullFlags";  // as other engines name it (they refuse the table otherwise)
    n.type = '0';
    // One bit per nullable field, rounded up to whole bytes: 8 fields need 1 byte, 9 need 2.
    n.len = (nullable + 7) / 8;
    n.flags = 0x05;
    n.offset = sum;
    sum += n.len;
    hdr.fields.push_back(std::move(n));
  }
  // Checked after the null flags are added, so the limit covers the deleted flag, the fields and
  // the flag bytes together.
  if (sum > 65535) {
    error4describe(c4, e4recordLen, sum, "record too long", name, nullptr);
    return nullptr;
  }
  hdr.version = vfp ? xb_dbf::kVisualFox : memo ? xb_dbf::kFox2Memo : xb_dbf::kDbase3;
  hdr.recLen = sum;
  // The descriptor count includes the hidden null-flags field: two declared fields of which one is
  // nullable take three descriptors. The 1 is the byte that ends the descriptor list.
  hdr.headerLen = xb_dbf::kFixedLen + xb_dbf::kDescLen * static_cast<unsigned>(hdr.fields.size()) + 1 +
                  (vfp ? xb_dbf::kBacklinkLen : 0);
  hdr.codePage = c4->codePage == 936 ? 0x7A : 0x78;
  hdr.flags = vfp && memo ? 0x02 : 0;
  int y, mo, d, h, mi, s;
  xb_os::current().now(&y, &mo, &d, &h, &mi, &s);
  hdr.yy = static_cast<unsigned char>(y - 1900);
  hdr.mm = static_cast<unsigned char>(mo);
  hdr.dd = static_cast<unsigned char>(d);

  std::string path = absolutePath(withExtension(name));
  int fd = createFile(c4, path);
  if (fd < 0) return nullptr;
  xb_os::Os& os = xb_os::current();
  os.remove(journalPathOf(path));  // one beside a table that was not there speaks of another
  // The new file is a header followed at once by the end-of-file mark, that is, a table with no
  // records.
  std::string image = xb_dbf::encode(hdr);
  image += static_cast<char>(xb_dbf::kEof);
  int rc = xb_os::writeAll(fd, image.data(), image.size(), 0);
  bool excl = c4->accessMode != OPEN4DENY_NONE;
  if (rc < 0) {
    createError(c4, "cannot write table header", path + ": " + os.errorText(rc));
  } else if (takeOpenByte(c4, fd, excl, path) != 0) {
    // takeOpenByte has already recorded its error; this value only leads into the cleanup that
    // removes the new file.
    rc = -1;
  }
  if (rc < 0) {
    os.close(fd);
    os.remove(path);
    return nullptr;
  }
  Data4* d4 = attach(c4, path, fd, hdr, excl, false);
  if (memo && memoOpen(d4, path, true) < 0) {
    memoClose(d4);
    os.close(fd);
    os.remove(path);
    detach(d4);
    return nullptr;
  }
  if (tags && tags->name && *tags->name) {
    // A failure here closes the table through d4close, which leaves the .dbf on disk, whereas a
    // failed memo file removes it.
    if (xb_index::createProduction(d4, tags) < 0) {
      d4close(d4);
      return nullptr;
    }
    // The index bit goes into byte 28 of the header only after the index has been made, so the
    // header does not announce an index that could not be created.
    unsigned char flag = static_cast<unsigned char>(T(d4)->hdr.flags | 0x01);
    T(d4)->hdr.flags = flag;
    xb_os::writeAll(fd, &flag, 1, 28);
  }
  if (journalOpen(d4) < 0) {
    d4close(d4);
    return nullptr;
  }
  return d4;
}

// Writes everything out, then releases everything even when a write failed, so d4 is invalid after
// the call whatever it returns. `rc` is the first error met, while `written` follows only the
// indexes and the store: if flushRecord refuses a change but the rest is written, the caller gets
// the refusal and exclusiveDone still runs.
int d4close(Data4* d4) {
  if (!d4) return e4parmNull;
  int rc = flushRecord(d4);  // a change refused here leaves the files as they were
  int written = xb_index::closeAll(d4);
  int r = flushStore(d4);
  if (r == 0) r = syncStore(d4);
  if (written == 0) written = r;
  if (rc == 0) rc = written;
  memoClose(d4);
  if (written == 0) exclusiveDone(d4);  // a failed write keeps the mark: the next open rebuilds
  journalClose(d4);
  // The locks are held until all writing is finished, so another user cannot get in halfway
  // through the close.
  xb_os::current().close(T(d4)->fd);  // drops every lock of this open, the open byte too
  detach(d4);
  return rc;
}

Code4* d4codeBase(Data4* d4) { return d4 ? d4->codeBase : nullptr; }
const char* d4alias(Data4* d4) { return d4 ? d4->alias.c_str() : ""; }
// Aliases are not checked for duplicates; when two tables share one, code4data finds the one
// opened first.
void d4aliasSet(Data4* d4, const char* alias) {
  if (d4 && alias) d4->alias = alias;
}
const char* d4fileName(Data4* d4) { return d4 ? d4->path.c_str() : ""; }
int d4readOnly(Data4* d4) { return d4 && d4->readOnly ? 1 : 0; }
int d4exclusive(Data4* d4) { return d4 && d4->exclusive ? 1 : 0; }
int d4numFields(Data4* d4) { return d4 ? static_cast<int>(d4->fields.size()) : 0; }

Field4* d4fieldJ(Data4* d4, int j) {
  if (!d4 || j < 1 || j > static_cast<int>(d4->fields.size())) {
    if (d4) error4describe(d4->codeBase, e4parm, j, "field number out of range", d4->path.c_str(), nullptr);
    return nullptr;
  }
  return &d4->fields[j - 1];
}

int d4fieldNumber(Data4* d4, const char* name) {
  if (!d4 || !name) return e4parmNull;
  char key[12];
  size_t n = std::strlen(name);
  while (n > 0 && name[n - 1] == ' ') --n;
  // The limit keeps the copy inside `key` and sends longer names straight to the not-found path.
  // Trailing blanks are already cut, so "name  " is looked up as "NAME".
  if (n <= 10) {
    for (size_t i = 0; i < n; ++i) key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    auto it = T(d4)->byName.find(std::string(key, n));
    if (it != T(d4)->byName.end()) return it->second + 1;
  }
  if (d4->codeBase->errFieldName)
    return error4describe(d4->codeBase, e4fieldName, 0, d4->path.c_str(), name, nullptr);
  return e4fieldName;
}

Field4* d4field(Data4* d4, const char* name) {
  int j = d4fieldNumber(d4, name);
  // Null arguments also come back as a negative number, so d4 is not touched unless the name was
  // found.
  return j > 0 ? &d4->fields[j - 1] : nullptr;
}

// Fills at most `max` entries and returns how many it wrote. No closing entry is added, so a
// caller who passes the list to d4create must append one with a null name. The name pointers die
// with the table.
int d4fieldInfo(Data4* d4, FIELD4INFO* out, int max) {
  if (!d4 || !out) return e4parmNull;
  int n = 0;
  for (Field4& f : d4->fields) {
    if (n >= max) break;
    out[n].name = f.name.c_str();
    out[n].type = f.type;
    out[n].len = f.len;
    out[n].dec = f.dec;
    // Reports whether the field has a usable flag bit, so a field marked nullable in a table
    // without room for the flags shows 0.
    out[n].nulls = f.nullBit >= 0 ? 1 : 0;
    ++n;
  }
  return n;
}

unsigned d4recWidth(Data4* d4) { return d4 ? d4->recWidth : 0; }
char* d4record(Data4* d4) { return d4 ? d4->record.data() : nullptr; }
