// The operating-system calls of the table engine, behind one interface.
//
// Every file access, byte lock, folder listing, pause and clock reading of the engine goes through
// xb_os::current(). file4.cpp holds the POSIX implementation and is the only file of the engine that
// calls the OS; tests install their own Os (for example one that fails a write) with xb_os::install.
//
// Locks are Linux open-file-description locks (F_OFD_SETLK): they belong to one open of a file, so
// two opens in one process conflict as two users would, and closing another descriptor of the same
// file keeps them. Classic process locks and flock are never used.
#pragma once

#include <string>
#include <vector>

namespace xb_os {

enum class OpenMode { read, readWrite, createExclusive, createReplace, append };
enum class LockKind { unlock, shared, exclusive };

struct Os {
  virtual ~Os() = default;
  // a descriptor >= 0, or -errno
  virtual int open(const std::string& path, OpenMode mode) = 0;
  virtual int close(int fd) = 0;
  // bytes transferred (short only at end of file for reads), or -errno
  virtual long long pread(int fd, void* buf, unsigned long long len, long long pos) = 0;
  virtual long long pwrite(int fd, const void* buf, unsigned long long len, long long pos) = 0;
  virtual long long size(int fd) = 0;  // or -errno
  virtual int truncate(int fd, long long len) = 0;
  virtual int sync(int fd) = 0;
  // one attempt: 0 granted, 1 held by another open, -errno on failure
  virtual int lock(int fd, long long pos, long long len, LockKind kind) = 0;
  // waits until granted (the system queues the waiters): 0, or -errno; the default tries again
  // every hundredth of a second
  virtual int lockWait(int fd, long long pos, long long len, LockKind kind);
  virtual int listDir(const std::string& dir, std::vector<std::string>* names) = 0;
  virtual int remove(const std::string& path) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual std::string currentDir() = 0;
  virtual void sleepHundredths(int hundredths) = 0;
  // local date and time: year (full), month 1-12, day, hour, minute, second
  virtual void now(int* y, int* mo, int* d, int* h, int* mi, int* s) = 0;
  virtual std::string errorText(int err) = 0;  // err as -errno
  // A read-only shared map of the file's first len bytes (len > 0), or nullptr when the file
  // cannot be mapped; the default maps nothing, so callers read with pread instead. Bytes past
  // the file's length must never be touched through a map (SIGBUS).
  virtual const char* mapRead(int fd, long long len);
  // The same, writable: stores land in the file as writes would. len may pass the file's end;
  // only bytes inside the file may be touched, and the file must not shrink while mapped.
  virtual char* mapWrite(int fd, long long len);
  virtual void unmap(const char* addr, long long len);  // a map this Os gave
  // Whether another process's writes to the file show at once through a map and in reads
  // without a lock: a local file system. Not so on NFS, SMB/CIFS and other network or cluster
  // file systems, where taking the lock is what makes the client read the file again. The
  // default asks the file system (fstatfs); unknown counts as not local.
  virtual bool localFile(int fd);
  // Lets the kernel back the process's heap with huge pages where it can (once per process):
  // the decoded pages of a large index are met at random, and each small page costs a
  // translation miss of its own. The default does nothing.
  virtual void adviseHeap();
};

Os& current();
// Replaces the OS layer (nullptr restores the POSIX one); gives back the previous one.
Os* install(Os* os);

// Whole-buffer helpers on top of current(): 0, or -errno (-EIO for a short transfer).
int readExact(int fd, void* buf, unsigned long long len, long long pos);
int writeAll(int fd, const void* buf, unsigned long long len, long long pos);

// The name as it exists in its folder, matched case-insensitively (the exact name first).
// Empty when no file of that name exists.
std::string findCaseless(const std::string& path);
// Whether a file of this name exists in any letter case.
bool existsCaseless(const std::string& path);

}  // namespace xb_os
