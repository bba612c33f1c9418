// Memo fields: contents kept in the table's memo file, the record holding the first block number.
//
// .FPT (FoxPro), block size 64 for new tables; big-endian:
//   header, 512 bytes: 0 next free block (4), 6 block size (2)
//   a memo: type (4, 1 text), length (4), the bytes; over as many blocks as it needs
// .DBT (dBASE III), read only: 512-byte blocks, 0 next free block (LE); a text ends with 0x1A.
//   dBASE IV blocks start with FF FF 08 00 and a length (4, LE) instead.
//
// A changed memo is always written to fresh blocks at the end and the record then points there;
// old blocks are never overwritten, so a record image copied byte for byte keeps its own memo.
// d4memoCompress gives the space back. Under shared access the next free block is re-read and
// moved under the memo file's own append lock.
#include <cerrno>
#include <algorithm>
#include <cstring>

#include "platform/xbase/table4.h"

namespace xb4 {
namespace {

constexpr unsigned kMemoHeader = 512;
constexpr unsigned kNewBlockSize = 64;
constexpr unsigned kMaxMemo = 0x7FFFFFFF;

int memoDamaged(Data4* d4, const char* what, long block) {
  return error4describe(d4->codeBase, e4data, block, T(d4)->memo.path.c_str(), what, nullptr);
}

// damage of the memo file itself (not of one record's block number): new memos would go among
// blocks it no longer describes, so none is written until the file is mended
int memoFileDamaged(Data4* d4, const char* what, long block) {
  T(d4)->memo.damaged = true;
  return memoDamaged(d4, what, block);
}

int readHeader(Data4* d4) {
  Memo4& m = T(d4)->memo;
  unsigned char h[8];
  int rc = xb_os::readExact(m.fd, h, sizeof h, 0);
  if (rc < 0) return memoDamaged(d4, "memo file header missing", 0);
  if (m.dbt) {
    m.nextFree = xb_dbf::get32(h);
    m.blockSize = 512;
  } else {
    m.nextFree = xb_dbf::get32be(h);
    m.blockSize = static_cast<unsigned>(h[6]) << 8 | h[7];
    if (m.blockSize == 0) return memoDamaged(d4, "memo block size 0", 0);
  }
  return 0;
}

int writeNextFree(Data4* d4) {
  Memo4& m = T(d4)->memo;
  unsigned char b[4];
  xb_dbf::put32be(b, m.nextFree);
  int rc = journalSave(d4, m.fd, 0, 4);
  if (rc < 0) return rc;
  rc = xb_os::writeAll(m.fd, b, 4, 0);
  if (rc < 0) return error4describe(d4->codeBase, e4write, rc, "cannot write memo header", m.path.c_str(), nullptr);
  return 0;
}

// A memo as it is stored: type and length, the bytes, padded to whole blocks.
std::string memoImage(const std::string& data, unsigned blockSize) {
  unsigned long long blocks = (8ull + data.size() + blockSize - 1) / blockSize;
  std::string img(static_cast<size_t>(blocks * blockSize), '\0');
  unsigned char* p = reinterpret_cast<unsigned char*>(img.data());
  xb_dbf::put32be(p, 1);
  xb_dbf::put32be(p + 4, static_cast<uint32_t>(data.size()));
  std::memcpy(p + 8, data.data(), data.size());
  return img;
}

// Writes one memo at the end of the file; *block is where it starts.
int writeMemo(Data4* d4, const std::string& data, uint32_t* block) {
  Memo4& m = T(d4)->memo;
  bool shared = !d4->exclusive && !T(d4)->fileLocked;
  if (shared) {
    int rc = lockRange(d4->codeBase, m.fd, kAppendByte, 1, xb_os::LockKind::exclusive, m.path);
    if (rc != 0) return rc;
    rc = readHeader(d4);
    if (rc < 0) {
      xb_os::current().lock(m.fd, kAppendByte, 1, xb_os::LockKind::unlock);
      return rc;
    }
  }
  std::string img = memoImage(data, m.blockSize);
  unsigned long long blocks = img.size() / m.blockSize;
  // New blocks go where the file ends: a next-free block that a damaged header puts inside the
  // file would overwrite live memos, one far past it would make a huge file.
  long long fileLen = xb_os::current().size(m.fd);
  unsigned long long endBlock = fileLen < 0 ? m.nextFree : (static_cast<unsigned long long>(fileLen) + m.blockSize - 1) / m.blockSize;
  unsigned long long minBlock = (kMemoHeader + m.blockSize - 1) / m.blockSize;
  unsigned long long atBlock = endBlock < minBlock ? minBlock : endBlock;
  uint32_t at = static_cast<uint32_t>(atBlock);
  int rc = 0;
  if (atBlock + blocks > 0xFFFFFFFFull) {
    rc = error4describe(d4->codeBase, e4write, 0, "memo file full", m.path.c_str(), nullptr);
  } else {
    rc = journalSave(d4, m.fd, static_cast<long long>(at) * m.blockSize, img.size());
    if (rc == 0 && (rc = xb_os::writeAll(m.fd, img.data(), img.size(), static_cast<long long>(at) * m.blockSize)) < 0)
      rc = error4describe(d4->codeBase, e4write, rc, "cannot write memo", m.path.c_str(), nullptr);
  }
  if (rc == 0) {
    m.nextFree = at + static_cast<uint32_t>(blocks);
    rc = writeNextFree(d4);
    *block = at;
  }
  if (shared) xb_os::current().lock(m.fd, kAppendByte, 1, xb_os::LockKind::unlock);
  return rc;
}

}  // namespace

int memoOpen(Data4* d4, const std::string& dbfPath, bool create) {
  Table4* t = T(d4);
  Memo4& m = t->memo;
  m.dbt = xb_dbf::usesDbt(t->hdr.version);
  // made in the case of the table's extension, as readers that match names exactly look for it
  // (NAME.DBF beside NAME.FPT, name.dbf beside name.fpt); found in any case
  const size_t slash = dbfPath.rfind('/') == std::string::npos ? 0 : dbfPath.rfind('/') + 1;
  const size_t dot = dbfPath.rfind('.');
  const std::string ext = dot != std::string::npos && dot >= slash ? dbfPath.substr(dot + 1) : std::string();
  const bool lower = ext.empty() || std::any_of(ext.begin(), ext.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  std::string path = replaceExtension(dbfPath, m.dbt ? (lower ? "dbt" : "DBT") : (lower ? "fpt" : "FPT"));
  xb_os::Os& os = xb_os::current();
  if (create) {
    int fd = createFile(d4->codeBase, path);
    if (fd < 0) return fd;
    m.fd = fd;
    m.path = path;
    m.blockSize = kNewBlockSize;
    m.nextFree = kMemoHeader / kNewBlockSize;
    std::string h(kMemoHeader, '\0');
    unsigned char* p = reinterpret_cast<unsigned char*>(h.data());
    xb_dbf::put32be(p, m.nextFree);
    p[6] = kNewBlockSize >> 8;
    p[7] = kNewBlockSize & 0xFF;
    int rc = xb_os::writeAll(fd, h.data(), h.size(), 0);
    if (rc < 0) {
      os.remove(path);
      return error4describe(d4->codeBase, e4create, rc, "cannot write memo header", path.c_str(), nullptr);
    }
    return 0;
  }
  std::string found = xb_os::findCaseless(path);
  if (found.empty()) return error4describe(d4->codeBase, e4open, 0, "memo file missing", path.c_str(), nullptr);
  int fd = os.open(found, d4->readOnly || m.dbt ? xb_os::OpenMode::read : xb_os::OpenMode::readWrite);
  if (fd < 0) return error4describe(d4->codeBase, e4open, fd, "cannot open memo file", found.c_str(), os.errorText(fd).c_str());
  m.fd = fd;
  m.path = found;
  return readHeader(d4);
}

void memoClose(Data4* d4) {
  Memo4& m = T(d4)->memo;
  if (m.fd >= 0) xb_os::current().close(m.fd);
  m.fd = -1;
}

int memoFlush(Data4*) { return 0; }  // the header is written with each memo

uint32_t memoBlockOf(Data4* d4, Field4* f) {
  const char* p = d4->record.data() + f->offset;
  if (T(d4)->binaryMemo && f->len == 4) return xb_dbf::get32(reinterpret_cast<const unsigned char*>(p));
  uint32_t v = 0;
  bool any = false;
  for (unsigned i = 0; i < f->len; ++i) {
    char c = p[i];
    if (c == ' ' || c == '\0') {
      if (any) return 0xFFFFFFFF;  // blanks inside the number
      continue;
    }
    if (c < '0' || c > '9') return 0xFFFFFFFF;
    any = true;
    if (v > 429496728) return 0xFFFFFFFF;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  return v;
}

void memoSetBlock(Data4* d4, Field4* f, uint32_t block) {
  char* p = d4->record.data() + f->offset;
  if (T(d4)->binaryMemo && f->len == 4) {
    xb_dbf::put32(reinterpret_cast<unsigned char*>(p), block);
    return;
  }
  std::memset(p, ' ', f->len);
  if (block == 0) return;
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%u", block);
  if (n > 0 && static_cast<unsigned>(n) <= f->len) std::memcpy(p + f->len - n, buf, static_cast<size_t>(n));
}

int memoRead(Data4* d4, Field4* f, std::string* out) {
  out->clear();
  Table4* t = T(d4);
  Memo4& m = t->memo;
  uint32_t block = memoBlockOf(d4, f);
  if (block == 0) return 0;
  if (m.fd < 0) return memoDamaged(d4, "memo file not open", block);
  if (block == 0xFFFFFFFF) return memoDamaged(d4, "garbage memo block number", d4->recNum);
  xb_os::Os& os = xb_os::current();
  long long fileLen = os.size(m.fd);
  unsigned long long pos = static_cast<unsigned long long>(block) * m.blockSize;
  if (pos < kMemoHeader || fileLen < 0 || pos >= static_cast<unsigned long long>(fileLen))
    return memoFileDamaged(d4, "memo block pointer past end of memo file", block);
  unsigned long long avail = static_cast<unsigned long long>(fileLen) - pos;
  unsigned char h[8];
  if (m.dbt) {
    if (avail >= 8 && xb_os::readExact(m.fd, h, 8, static_cast<long long>(pos)) == 0 && h[0] == 0xFF &&
        h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
      uint32_t len = xb_dbf::get32(h + 4);
      if (len < 8 || len - 8ull > avail - 8) return memoFileDamaged(d4, "memo length past end of memo file", block);
      out->resize(len - 8);
      if (len > 8 && xb_os::readExact(m.fd, out->data(), len - 8, static_cast<long long>(pos + 8)) < 0)
        return memoDamaged(d4, "cannot read memo", block);
      return 0;
    }
    // dBASE III: text up to the first 0x1A, read a block at a time
    char buf[512];
    while (avail > 0) {
      unsigned n = avail < sizeof buf ? static_cast<unsigned>(avail) : static_cast<unsigned>(sizeof buf);
      if (xb_os::readExact(m.fd, buf, n, static_cast<long long>(pos)) < 0) return memoDamaged(d4, "cannot read memo", block);
      const void* end = std::memchr(buf, 0x1A, n);
      if (end) {
        out->append(buf, static_cast<const char*>(end) - buf);
        return 0;
      }
      out->append(buf, n);
      pos += n;
      avail -= n;
    }
    // every text ends with its mark: one that runs to the end of the file was cut or damaged
    out->clear();
    return memoFileDamaged(d4, "memo end mark missing", block);
  }
  if (avail < 8 || xb_os::readExact(m.fd, h, 8, static_cast<long long>(pos)) < 0)
    return memoFileDamaged(d4, "memo block header past end of memo file", block);
  // a memo starts with its type, 1 text, 0 picture or 2 object (binary, as other programs write
  // general fields); a block of zeros is free space or the padding of another memo, not the
  // start of one
  const uint32_t type = xb_dbf::get32be(h), len = xb_dbf::get32be(h + 4);
  if (type > 2) return memoFileDamaged(d4, "memo block type neither text, picture nor object", block);
  if (type == 0 && len == 0) return memoFileDamaged(d4, "memo block holds no memo", block);
  if (len > avail - 8 || len > kMaxMemo) return memoFileDamaged(d4, "memo length past end of memo file", block);
  out->resize(len);
  if (len > 0 && xb_os::readExact(m.fd, out->data(), len, static_cast<long long>(pos + 8)) < 0) {
    out->clear();
    return memoDamaged(d4, "cannot read memo", block);
  }
  return 0;
}

int memoWritePending(Data4* d4) {
  for (Field4& f : d4->fields) {
    if ((f.type != 'M' && f.type != 'G') || !f.memoChanged) continue;
    if (T(d4)->memo.dbt)
      return error4describe(d4->codeBase, e4write, 0, "dBASE III memo files are read only", T(d4)->memo.path.c_str(), nullptr);
    if (T(d4)->memo.damaged)
      return error4describe(d4->codeBase, e4data, 0, T(d4)->memo.path.c_str(), "memo file damaged: no memo written", nullptr);
    uint32_t block = 0;
    if (!f.memo.empty()) {
      int rc = writeMemo(d4, f.memo, &block);
      if (rc != 0) return rc;
    }
    memoSetBlock(d4, &f, block);
    f.memoChanged = false;
  }
  return 0;
}

void memoReset(Data4* d4) {
  if (!T(d4)->hasMemo) return;
  for (Field4& f : d4->fields) {
    if (f.type != 'M' && f.type != 'G') continue;
    f.memo.clear();
    f.memoLoaded = false;
    f.memoChanged = false;
  }
}

// memoCompress helper: copies one memo into the new file (block 0: none).
int memoCopyTo(Data4* d4, int toFd, unsigned blockSize, uint32_t* nextFree, const std::string& data,
               uint32_t* block) {
  *block = 0;
  if (data.empty()) return 0;
  std::string img = memoImage(data, blockSize);
  unsigned long long blocks = img.size() / blockSize;
  int rc = xb_os::writeAll(toFd, img.data(), img.size(), static_cast<long long>(*nextFree) * blockSize);
  if (rc < 0) return error4describe(d4->codeBase, e4write, rc, "cannot write memo", d4->path.c_str(), nullptr);
  *block = *nextFree;
  *nextFree += static_cast<uint32_t>(blocks);
  return 0;
}

}  // namespace xb4

using namespace xb4;

static bool isMemo(Field4* f) { return f && (f->type == 'M' || f->type == 'G'); }

static void ensureLoaded(Field4* f) {
  if (f->memoLoaded) return;
  Data4* d4 = f->data;
  f->memoLoaded = true;
  if (d4->recNum < 1 || d4->atEof) {
    f->memo.clear();
    return;
  }
  memoRead(d4, f, &f->memo);
}

const char* f4memoStr(Field4* f) {
  if (!isMemo(f)) return f ? f4str(f) : "";
  ensureLoaded(f);
  return f->memo.c_str();
}

unsigned f4memoLen(Field4* f) {
  if (!isMemo(f)) return f ? f->len : 0;
  ensureLoaded(f);
  return static_cast<unsigned>(f->memo.size());
}

const char* f4memoPtr(Field4* f) { return f4memoStr(f); }

int f4memoAssignN(Field4* f, const char* data, unsigned len) {
  if (!f) return e4parmNull;
  if (!isMemo(f)) {
    f4assignN(f, data, len);
    return 0;
  }
  f->memo.assign(data ? data : "", data ? len : 0);
  f->memoLoaded = true;
  f->memoChanged = true;
  f->data->recordChanged = true;
  return 0;
}

int f4memoAssign(Field4* f, const char* text) {
  return f4memoAssignN(f, text, text ? static_cast<unsigned>(std::strlen(text)) : 0);
}

int f4memoFree(Field4* f) {
  if (!isMemo(f)) return 0;
  memoSetBlock(f->data, f, 0);
  f->memo.clear();
  f->memoLoaded = true;
  f->memoChanged = false;
  f->data->recordChanged = true;
  return 0;
}
