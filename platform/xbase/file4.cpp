// The POSIX side of the engine (the only file that calls the OS) and the low-level file calls
// file4... that other layers use for files of their own (the header repair of the utility library).
#include "platform/xbase/file4.h"

#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/xbase/table4.h"

namespace xb_os {
namespace {

// Turns the engine's file, lock, clock and heap requests into Linux calls, with failures of the
// file calls handed back as negative errno values. All requests go through the pointer active,
// which names the POSIX object until install swaps in another, so the helpers and the file4
// functions further down follow whichever Os is installed. A FILE4 starts with file4open or
// file4create, which set its descriptor, read-only mark and name. The other file4 functions check
// that descriptor first, and file4close sets it back to -1.
struct PosixOs final : Os {
  int open(const std::string& path, OpenMode mode) override {
    // Open-file-description locks live as long as any copy of the descriptor, so one inherited by
    // an exec'd program could keep a lock held after this process closed its own.
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::read: flags |= O_RDONLY; break;
      case OpenMode::readWrite: flags |= O_RDWR; break;
      // O_EXCL makes a taken name fail with -EEXIST. spillPending relies on that to move on to its
      // next candidate name.
      case OpenMode::createExclusive: flags |= O_RDWR | O_CREAT | O_EXCL; break;
      case OpenMode::createReplace: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
      case OpenMode::append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    }
    int fd;
    do fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -errno;
    // Linux lets a directory be opened read-only, so without this check a folder would pass for a
    // file and fail only at the first read.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return -EISDIR;
    }
    return fd;
  }
  // Not repeated on EINTR: Linux has released the descriptor by then, and a second close could hit
  // a file another thread has just opened under the same number.
  int close(int fd) override { return ::close(fd) == 0 ? 0 : -errno; }
  long long pread(int fd, void* buf, unsigned long long len, long long pos) override {
    unsigned long long done = 0;
    // One call may move fewer bytes than asked. If 100 are wanted and 60 arrive, the next round
    // reads 40 at pos + 60. Only end of file leaves the total short; an error gives up the count
    // and returns -errno.
    while (done < len) {
      ssize_t n = ::pread(fd, static_cast<char*>(buf) + done, len - done, pos + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return -errno;
      }
      if (n == 0) break;
      done += n;
    }
    return done;
  }
  long long pwrite(int fd, const void* buf, unsigned long long len, long long pos) override {
    unsigned long long done = 0;
    while (done < len) {
      ssize_t n = ::pwrite(fd, static_cast<const char*>(buf) + done, len - done, pos + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return -errno;
      }
      // A write that makes no progress would otherwise repeat this loop forever.
      if (n == 0) return -EIO;
      done += n;
    }
    return done;
  }
  long long size(int fd) override {
    struct stat st;
    if (fstat(fd, &st) != 0) return -errno;
    return st.st_size;
  }
  int truncate(int fd, long long len) override { return ::ftruncate(fd, len) == 0 ? 0 : -errno; }
  // fdatasync may skip metadata such as timestamps, but it does write a changed file length, which
  // is needed to read the data back.
  int sync(int fd) override { return ::fdatasync(fd) == 0 ? 0 : -errno; }
  static struct flock range(long long pos, long long len, LockKind kind) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = kind == LockKind::unlock ? F_UNLCK : kind == LockKind::shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = pos;
    // To fcntl a length of 0 means everything from pos to the end of the file, however far it
    // grows.
    fl.l_len = len;
    fl.l_pid = 0;  // required by open-file-description locks
    return fl;
  }
  int lock(int fd, long long pos, long long len, LockKind kind) override {
    struct flock fl = range(pos, len, kind);
    int rc;
    do rc = fcntl(fd, F_OFD_SETLK, &fl);
    while (rc < 0 && errno == EINTR);
    if (rc == 0) return 0;
    // Both codes mean that another open holds a conflicting lock. The 1 keeps that apart from real
    // failures, and Os::lockWait tries again only on it.
    if (errno == EAGAIN || errno == EACCES) return 1;
    return -errno;
  }
  int lockWait(int fd, long long pos, long long len, LockKind kind) override {
    struct flock fl = range(pos, len, kind);
    int rc;
    // The kernel does the waiting. A signal breaks it off with EINTR, and the loop then asks
    // again, so 0 still means the lock is held.
    do rc = fcntl(fd, F_OFD_SETLKW, &fl);
    while (rc < 0 && errno == EINTR);
    return rc == 0 ? 0 : -errno;
  }
  int listDir(const std::string& dir, std::vector<std::string>* names) override {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    // Names are appended to what the vector already holds, with "." and ".." among them.
    if (!d) return -errno;
    while (struct dirent* e = readdir(d)) names->emplace_back(e->d_name);
    closedir(d);
    return 0;
  }
  int remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : -errno; }
  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
  }
  std::string currentDir() override {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
  }
  void sleepHundredths(int hundredths) override {
    if (hundredths <= 0) return;
    // 150 hundredths become 1 second and 50 * 10,000,000 = 500,000,000 nanoseconds, which keeps
    // the second field below one full second as nanosleep requires.
    struct timespec ts{hundredths / 100, (hundredths % 100) * 10000000L};
    // nanosleep stores the time still left in ts, so after a signal only the remainder is slept.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
  void now(int* y, int* mo, int* d, int* h, int* mi, int* s) override {
    // All six values come from this one reading, so they cannot straddle a change of second or
    // day.
    time_t t = time(nullptr);
    struct tm tm;
    localtime_r(&t, &tm);
    *y = tm.tm_year + 1900;
    *mo = tm.tm_mon + 1;
    *d = tm.tm_mday;
    *h = tm.tm_hour;
    *mi = tm.tm_min;
    *s = tm.tm_sec;
  }
  std::string errorText(int err) override {
    char buf[128];
    // This is the GNU strerror_r, which may return a fixed string and leave buf untouched, so the
    // returned pointer is what counts.
    return std::string(strerror_r(-err, buf, sizeof buf));
  }
  const char* mapRead(int fd, long long len) override {
    void* p = ::mmap(nullptr, static_cast<size_t>(len), PROT_READ, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<const char*>(p);
  }
  char* mapWrite(int fd, long long len) override {
    // A shared writable map needs a descriptor open for both reading and writing; on a read-only
    // one mmap fails and the caller gets nullptr.
    void* p = ::mmap(nullptr, static_cast<size_t>(len), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  }
  void unmap(const char* addr, long long len) override {
    ::munmap(const_cast<char*>(addr), static_cast<size_t>(len));
  }
  void adviseHeap() override {
    static bool done = false;
    if (done) return;
    // Set before the work, so an attempt that finds no map list is not repeated.
    done = true;
    // the heap's range from the process's own map list; the advice stays with the heap as it grows
    FILE* f = std::fopen("/proc/self/maps", "r");
    if (!f) return;
    char line[512];
    unsigned long lo = 0, hi = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::strstr(line, "[heap]") && std::sscanf(line, "%lx-%lx", &lo, &hi) == 2) break;
    std::fclose(f);
    // Without a heap line both bounds stay 0 and this is skipped. The result is ignored because
    // the advice is only a hint: if refused, the heap keeps its small pages.
    if (hi > lo) ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
    // grow the heap in whole huge pages, so that new pages can be huge from the start
    ::mallopt(M_TOP_PAD, 2 << 20);
  }
};

PosixOs posixOs;
// Never null: install puts the POSIX object back when given nullptr, so callers use it unchecked.
Os* active = &posixOs;

}  // namespace

int Os::lockWait(int fd, long long pos, long long len, LockKind kind) {
  for (;;) {
    int rc = lock(fd, pos, len, kind);
    // Covers both granted (0) and failed (negative); only 1, held by another open, goes on to the
    // pause. There is no time limit.
    if (rc <= 0) return rc;
    sleepHundredths(1);
  }
}

const char* Os::mapRead(int, long long) { return nullptr; }
char* Os::mapWrite(int, long long) { return nullptr; }
void Os::adviseHeap() {}
void Os::unmap(const char*, long long) {}

bool Os::localFile(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  // file systems whose clients cache on their own (and fuse, which may be one of them)
  switch (static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    // The top bit is set here, so a signed 32-bit f_type would widen to a value with extra high
    // bits; the mask in the switch cuts them off before comparing.
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x01021997:  // 9P
    case 0x65735546:  // FUSE
    case 0x00C36400:  // Ceph
    case 0x01161970:  // GFS2
    case 0x7461636F:  // OCFS2
    case 0x0BD00BD0:  // Lustre
    case 0x47504653:  // GPFS
      return false;
    // A type not listed counts as local, so support for another network file system means adding
    // its number above.
    default:
      return true;
  }
}

Os& current() { return *active; }

// Nothing is deleted here: the installed object must outlive its use, and the returned pointer can
// be passed back to restore the earlier layer.
Os* install(Os* os) {
  Os* old = active;
  active = os ? os : &posixOs;
  return old;
}

// Reading 512 bytes at 1000 from a 1200-byte file yields 200 and so -EIO, with the start of buf
// already overwritten.
int readExact(int fd, void* buf, unsigned long long len, long long pos) {
  long long n = active->pread(fd, buf, len, pos);
  if (n < 0) return static_cast<int>(n);
  return static_cast<unsigned long long>(n) == len ? 0 : -EIO;
}

int writeAll(int fd, const void* buf, unsigned long long len, long long pos) {
  long long n = active->pwrite(fd, buf, len, pos);
  if (n < 0) return static_cast<int>(n);
  return static_cast<unsigned long long>(n) == len ? 0 : -EIO;
}

// Only the last path component is matched without regard to case; the folder part must be exact.
// If several names differ only in case and the exact one does not open, the first one listed wins.
std::string findCaseless(const std::string& path) {
  int fd = active->open(path, OpenMode::read);
  if (fd >= 0) {
    active->close(fd);
    return path;
  }
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<std::string> names;
  // An empty dir has two meanings: "/x.dbf" has its slash at 0 and lists the root, while "x.dbf"
  // has none and lists the current folder.
  if (active->listDir(dir.empty() ? (slash == 0 ? "/" : ".") : dir, &names) != 0) return {};
  for (const std::string& n : names)
    if (n.size() == base.size() && strcasecmp(n.c_str(), base.c_str()) == 0)
      return slash == std::string::npos ? n : path.substr(0, slash + 1) + n;
  return {};
}

bool existsCaseless(const std::string& path) { return !findCaseless(path).empty(); }

}  // namespace xb_os

// ---- file4: whole files for callers outside the table layer ------------------------------------

using xb_os::current;

int file4open(FILE4* f, Code4* c4, const char* name, int) {
  if (!f || !name) return error4(c4, e4parmNull, 0);
  f->codeBase = c4;
  // Stays -1 on every failing path, so file4close on a file that did not open does nothing. An f
  // that is still open must be closed first, as its descriptor is overwritten here.
  f->fd = -1;
  std::string path = xb_os::findCaseless(name);
  // A missing file is a plain return code and raises no error, whatever errOpen says.
  if (path.empty()) return r4noOpen;
  bool ro = c4 && c4->readOnly;
  int fd = current().open(path, ro ? xb_os::OpenMode::read : xb_os::OpenMode::readWrite);
  // When writing is denied, the file is opened for reading instead and marked so; file4write then
  // refuses it and file4lock takes shared locks.
  if (fd == -EACCES || fd == -EROFS) {
    fd = current().open(path, xb_os::OpenMode::read);
    ro = true;
  }
  if (fd < 0) {
    if (c4 && !c4->errOpen) return r4noOpen;
    return error4describe(c4, e4open, fd, "cannot open file", path.c_str(),
                          current().errorText(fd).c_str());
  }
  f->fd = fd;
  f->isReadOnly = ro ? 1 : 0;
  f->name = path;
  return 0;
}

int file4create(FILE4* f, Code4* c4, const char* name, int) {
  if (!f || !name) return error4(c4, e4parmNull, 0);
  f->codeBase = c4;
  f->fd = -1;
  int fd = xb4::createFile(c4, name);
  if (fd < 0) return fd;
  f->fd = fd;
  f->isReadOnly = 0;
  f->name = name;
  return 0;
}

int file4close(FILE4* f) {
  if (!f || f->fd < 0) return 0;
  int rc = current().close(f->fd);
  // Cleared before the result is examined, so a failed close is not tried again on a number that
  // may since belong to another file.
  f->fd = -1;
  if (rc < 0) return error4describe(f->codeBase, e4close, rc, "cannot close file", f->name.c_str(), nullptr);
  return 0;
}

long long file4len(FILE4* f) {
  if (!f || f->fd < 0) return error4(f ? f->codeBase : nullptr, e4parm, 0);
  long long n = current().size(f->fd);
  if (n < 0) return error4describe(f->codeBase, e4len, n, "cannot read file length", f->name.c_str(), nullptr);
  return n;
}

int file4lenSet(FILE4* f, long long len) {
  if (!f || f->fd < 0 || len < 0) return error4(f ? f->codeBase : nullptr, e4parm, 0);
  // A longer length extends the file with bytes that read as zero.
  int rc = current().truncate(f->fd, len);
  if (rc < 0) return error4describe(f->codeBase, e4lenSet, rc, "cannot set file length", f->name.c_str(), nullptr);
  return 0;
}

// Returns 0 for bad arguments, a failed read and end of file alike; file4readAll tells failures
// apart and treats a short read as one.
unsigned file4read(FILE4* f, long long pos, void* buf, unsigned len) {
  if (!f || f->fd < 0 || pos < 0) return 0;
  long long n = current().pread(f->fd, buf, len, pos);
  if (n < 0) {
    error4describe(f->codeBase, e4read, n, "cannot read file", f->name.c_str(), nullptr);
    return 0;
  }
  return static_cast<unsigned>(n);
}

int file4readAll(FILE4* f, long long pos, void* buf, unsigned len) {
  if (!f || f->fd < 0 || pos < 0) return error4(f ? f->codeBase : nullptr, e4parm, 0);
  int rc = xb_os::readExact(f->fd, buf, len, pos);
  if (rc < 0) return error4describe(f->codeBase, e4read, rc, "cannot read file", f->name.c_str(), nullptr);
  return 0;
}

int file4write(FILE4* f, long long pos, const void* buf, unsigned len) {
  if (!f || f->fd < 0 || pos < 0) return error4(f ? f->codeBase : nullptr, e4parm, 0);
  if (f->isReadOnly) return error4describe(f->codeBase, e4write, 0, "file is open read-only", f->name.c_str(), nullptr);
  int rc = xb_os::writeAll(f->fd, buf, len, pos);
  if (rc < 0) return error4describe(f->codeBase, e4write, rc, "cannot write file", f->name.c_str(), nullptr);
  return 0;
}

int file4flush(FILE4* f) {
  if (!f || f->fd < 0) return 0;
  int rc = current().sync(f->fd);
  // EINVAL means this kind of file does not support syncing, which counts as success.
  if (rc < 0 && rc != -EINVAL) return error4describe(f->codeBase, e4write, rc, "cannot flush file", f->name.c_str(), nullptr);
  return 0;
}

int file4lock(FILE4* f, long long pos, long long len) {
  // A length of 0 is refused because fcntl would take it as the whole rest of the file.
  if (!f || f->fd < 0 || pos < 0 || len <= 0) return error4(f ? f->codeBase : nullptr, e4parm, 0);
  // An exclusive lock needs a descriptor open for writing, so a read-only file can only be given a
  // shared one.
  return xb4::lockRange(f->codeBase, f->fd, pos, len,
                        f->isReadOnly ? xb_os::LockKind::shared : xb_os::LockKind::exclusive, f->name);
}

int file4unlock(FILE4* f, long long pos, long long len) {
  if (!f || f->fd < 0 || pos < 0 || len <= 0) return error4(f ? f->codeBase : nullptr, e4parm, 0);
  // The range need not match an earlier lock: releasing 10 to 19 out of 0 to 99 leaves 0 to 9 and
  // 20 to 99 held.
  int rc = current().lock(f->fd, pos, len, xb_os::LockKind::unlock);
  if (rc < 0) return error4describe(f->codeBase, e4unlock, rc, "cannot unlock file", f->name.c_str(), nullptr);
  return 0;
}
