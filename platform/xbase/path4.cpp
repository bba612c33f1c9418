// Table and memo file names: the ".dbf" rule, absolute paths, and creation that never replaces a
// file another process may be using.
#include <cerrno>

#include "platform/xbase/table4.h"

namespace xb4 {

std::string withExtension(const char* name) {
  std::string s(name);
  size_t slash = s.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (s.find('.', base) == std::string::npos) s += ".dbf";
  return s;  // a name ending in "." keeps it: a file without extension
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string cwd = xb_os::current().currentDir();
  std::string p = path;
  while (p.size() > 2 && p.compare(0, 2, "./") == 0) p.erase(0, 2);
  return cwd + (cwd.size() && cwd.back() == '/' ? "" : "/") + p;
}

std::string replaceExtension(const std::string& path, const char* ext) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                         ? path.substr(0, dot)
                         : path;
  return stem + "." + ext;
}

int createFile(Code4* c4, const std::string& path) {
  xb_os::Os& os = xb_os::current();
  std::string existing = xb_os::findCaseless(path);
  if (!existing.empty()) {
    if (c4 && c4->safety) {
      if (!c4->errCreate) return c4->errorCode = r4noCreate;
      return error4describe(c4, e4create, 0, "file exists", existing.c_str(), nullptr);
    }
    // replaced only while nobody has it open: its open byte is taken exclusively for the removal
    int fd = os.open(existing, xb_os::OpenMode::readWrite);
    int held = fd < 0 ? fd : os.lock(fd, kOpenByte, 1, xb_os::LockKind::exclusive);
    int rc = held == 0 ? os.remove(existing) : held;
    if (fd >= 0) os.close(fd);
    if (held > 0)
      return error4describe(c4, e4create, 0, "file is in use by another user", existing.c_str(), nullptr);
    if (rc < 0)
      return error4describe(c4, e4remove, rc, "cannot replace file", existing.c_str(),
                            os.errorText(rc).c_str());
  }
  int fd = os.open(path, xb_os::OpenMode::createExclusive);
  if (fd < 0)
    return error4describe(c4, e4create, fd, "cannot create file", path.c_str(), os.errorText(fd).c_str());
  return fd;
}

}  // namespace xb4
