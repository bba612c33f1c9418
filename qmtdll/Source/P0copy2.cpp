// File copy (see P0copy2.h).
#include "P0copy2.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "P0glob.h"
#include "P0msg.h"
#include "platform/xbase/file4.h"

// The two branches meet: 20479 / 5 is 4095 and 20480 gives 4096, so the size grows smoothly up to
// the cap. An empty file gives 2, which keeps copy2's buffer from having length 0, where read
// would return 0 as if at end of file.
long qmt::copyBlock(long long length) {
  if (length > 20479) return 4096;
  return length / 5 < 2 ? 2 : static_cast<long>(length / 5);
}

namespace {
// write may take fewer bytes than asked, so the rest is offered again from where it stopped; an
// interrupted call is repeated.
bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}
}  // namespace

int copy2(const char* source, const char* destination) {
  if (!source || !destination) return 1;
  if (std::strcmp(source, destination) == 0) {
    cur_file = "Source/P0copy2";
    cur_line = 291;
    u0error(-999, "strcmp(src_file,tar_file)==0");
    return 1;
  }
  // names are found in any letter case
  std::string src = xb_os::findCaseless(source);
  if (src.empty()) return 1;
  std::string dst = xb_os::findCaseless(destination);
  if (dst.empty()) dst = destination;
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  struct stat st;
  if (fstat(in, &st) != 0) {
    close(in);
    return 1;
  }
  std::string work = dst + ".XXXXXX";
  // mkostemp puts the real name into work, which the rename and the unlink below rely on.
  int out = mkostemp(work.data(), O_CLOEXEC);
  if (out < 0) {
    close(in);
    return 1;
  }
  // the copy gets the permissions a newly created file would get, not mkstemp's owner-only ones
  mode_t mask = umask(0);
  // The mask can only be read by setting it, so this puts the old one back.
  umask(mask);
  bool ok = fchmod(out, 0666 & ~mask) == 0;
  std::vector<char> block(static_cast<size_t>(qmt::copyBlock(st.st_size)));
  while (ok) {
    ssize_t n = read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = writeAll(out, block.data(), size_t(n));
  }
  close(in);
  // fsync and close stand left of && so that they run even after a failed copy, while ok keeps the
  // earlier failure.
  ok = fsync(out) == 0 && ok;
  ok = close(out) == 0 && ok;
  ok = ok && rename(work.c_str(), dst.c_str()) == 0;
  if (!ok) {
    unlink(work.c_str());
    return 1;
  }
  return 0;
}
