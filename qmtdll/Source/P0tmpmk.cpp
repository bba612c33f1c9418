// Temporary names, files, tables and index files (see P0tmpmk.h).
#include "P0tmpmk.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

#include "P0glob.h"
#include "P0msg.h"
#include "P0proc.h"

namespace {

// The byte every holder of a work file keeps locked (the engine's open byte).
constexpr off_t kHeldByte = 0x7FFFFFFF;

// A name held by this process. The descriptor stays open as long as the claim lives, because
// closing it would give up the lock that marks the name as in use. The pid records the maker,
// since a forked child inherits the list along with the descriptors.
struct Claim {
  std::string folder;  // absolute
  std::string name;
  int fd;
  pid_t pid;
};

// Never destroyed: the exit handler that removes the process's work files runs after static
// destructors may have run.
std::vector<Claim>& claims() {
  static auto* list = new std::vector<Claim>;
  return *list;
}

// Seeded once per process (a forked child draws its own numbers).
std::mt19937_64& generator() {
  static std::mt19937_64 gen;
  static pid_t seededFor = 0;
  if (seededFor != getpid()) {
    seededFor = getpid();
    std::random_device rd;
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seq{rd(), rd(), unsigned(now), unsigned(now >> 32), unsigned(seededFor)};
    gen.seed(seq);
  }
  return gen;
}

// Claims are stored and looked up by full path, so a later ch_dir does not make a release miss its
// claim or remove files in another folder.
std::string absolute(const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') return folder;
  char buf[4096];
  std::string cwd = getcwd(buf, sizeof buf) ? buf : ".";
  return folder.empty() || folder == "." ? cwd : cwd + "/" + folder;
}

// Entries of the folder whose base name (up to the first ".") is name, in any letter case.
std::vector<std::string> family(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return found;
  while (dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    // The character after the match must end the name or be a point, so "##12" does not take in
    // "##123.dbf".
    if (strncasecmp(n, name.c_str(), name.size()) == 0 &&
        (n[name.size()] == '\0' || n[name.size()] == '.'))
      found.emplace_back(n);
  }
  closedir(dir);
  return found;
}

// Removes the claim's files (only in the process that made it) and gives its descriptor back.
void drop(const Claim& c) {
  // The files go while the descriptor still holds the lock. A forked child only closes its copy;
  // the lock belongs to the open file shared with the parent and lasts until the last copy is
  // closed.
  if (c.pid == getpid())
    for (const std::string& f : family(c.folder, c.name)) unlink((c.folder + "/" + f).c_str());
  close(c.fd);
}

bool heldByAnyone(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl {};
  // Asking for a write lock on the whole file conflicts with shared and exclusive locks alike. The
  // query goes by open file and not by process, so this process's own claims count as held too,
  // and closing the probe does not release them.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  close(fd);
  return held;
}

void removeOwnAtExit() { qmt::removeOwnWorkFiles(); }

}  // namespace

namespace qmt {

std::string claimTempName(const std::string& folderIn, const std::string& prefixIn) {
  const std::string folder = absolute(folderIn);
  const std::string prefix = prefixIn.substr(0, 8);
  // The prefix "##" leaves six digits: the draw runs from 0 to 999999, and 42 is padded to
  // "##000042". A prefix of eight characters leaves none, so each attempt tries the same name.
  const int digits = 8 - int(prefix.size());
  unsigned long long upper = 1;
  for (int i = 0; i < digits; ++i) upper *= 10;
  std::uniform_int_distribution<unsigned long long> draw(0, upper - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string number = digits ? std::to_string(draw(generator())) : "";
    std::string name = prefix + std::string(digits - number.size(), '0') + number;
    // This catches files with other extensions or letter case, which the exclusive creation below
    // would not notice. The creation in turn settles a race for the exact name: the loser gets
    // EEXIST and draws again.
    if (!family(folder, name).empty()) continue;
    int fd = open((folder + "/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return "";  // the folder takes no new files
    }
    struct flock fl {};
    // A shared lock lets other holders lock the same byte for reading, yet still conflicts with
    // the write lock heldByAnyone asks about.
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kHeldByte;
    fl.l_len = 1;
    fcntl(fd, F_OFD_SETLK, &fl);
    static bool atExitSet = false;
    // The exit handler is registered with the first claim; when registration fails, the next claim
    // tries again.
    if (!atExitSet) atExitSet = std::atexit(removeOwnAtExit) == 0;
    // From here on the list owns the descriptor, and drop closes it.
    claims().push_back({folder, name, fd, getpid()});
    return name;
  }
  return "";
}

void releaseTempName(const std::string& folderIn, const std::string& name) {
  const std::string folder = absolute(folderIn);
  auto& list = claims();
  for (auto it = list.begin(); it != list.end(); ++it) {
    // Folders are compared as text, so the release must spell the folder as the claim did. A name
    // that is not in the list is left alone.
    if (it->folder != folder || it->name != name) continue;
    drop(*it);
    list.erase(it);
    return;
  }
}

// The list ends up empty, so the run at process end finds nothing more to do after an earlier
// call.
void removeOwnWorkFiles() {
  auto& list = claims();
  while (!list.empty()) {
    drop(list.back());
    list.pop_back();
  }
}

int sweepWorkFiles(const std::string& folderIn) {
  const std::string folder = absolute(folderIn);
  std::vector<std::string> bases;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] != '#') continue;
      // Names are grouped by base, so a table and an index of one base name are kept or removed
      // together. Bases that differ only in letter case count as one, as they do in family.
      std::string base(e->d_name, std::strcspn(e->d_name, "."));
      bool known = false;
      for (const std::string& b : bases) known = known || strcasecmp(b.c_str(), base.c_str()) == 0;
      if (!known) bases.push_back(base);
    }
    closedir(dir);
  }
  int removed = 0;
  for (const std::string& base : bases) {
    std::vector<std::string> members = family(folder, base);
    bool held = false;
    for (const std::string& m : members) held = held || heldByAnyone(folder + "/" + m);
    // One locked member is enough to keep the whole group.
    if (held) continue;
    for (const std::string& m : members) removed += unlink((folder + "/" + m).c_str()) == 0;
  }
  return removed;
}

}  // namespace qmt

char* mk_temp(char* dest, int k) {
  if (!dest) return nullptr;
  // Any k of 0 or less other than -1 gives an empty prefix and thus eight digits. With -1 the old
  // content of dest is not read.
  std::string prefix = k == -1 ? "##" : std::string(dest, std::min<size_t>(std::strlen(dest), k > 0 ? k : 0));
  std::string name = qmt::claimTempName(".", prefix);
  if (name.empty()) return nullptr;
  std::memcpy(dest, name.c_str(), name.size() + 1);
  return dest;
}

int ch_dir(const char* path) {
  if (!path || !*path) return -1;
  return chdir(path) == 0 ? 0 : -1;
}

// ---- TmpMak --------------------------------------------------------------------------------------

std::string TmpMak::claim() {
  std::string folder = qmt::isBlank(tmpfile_dir) ? std::string(".") : tmpfile_dir;
  // The path stored with each item is made absolute here. Releases later split it at its last "/"
  // to get back the folder and name of the claim.
  folder = absolute(folder);
  std::string name = qmt::claimTempName(folder, "##");
  if (name.empty()) return "";
  // Set only on success, so lastName keeps the previous name when a claim fails.
  name_ = name;
  return folder + "/" + name;
}

FILE* TmpMak::tmpfile() {
  has_tmp_ = 1;
  std::string path = claim();
  // Opens the empty file the claim has just created, through a second handle; the claim keeps its
  // own.
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "w+b");
  tmp_file_ = f;
  tmp_handle_ = f ? fileno(f) : -1;
  if (!f) {
    if (!path.empty()) qmt::releaseTempName(path.substr(0, path.rfind('/')), name_);
    return nullptr;
  }
  made_.push_back({1, f, nullptr, path});
  return f;
}

Data4* TmpMak::tmpfile(const FIELD4INFO* fields) {
  has_tmp_ = 1;
  std::string path = claim();
  if (path.empty()) return nullptr;
  Data4* d = d4create(cb_, path.c_str(), fields, nullptr);
  if (!d) {
    // The claim has already created a file of that name, so a failed table must give it back.
    qmt::releaseTempName(path.substr(0, path.rfind('/')), name_);
    return nullptr;
  }
  // addTag builds on this table, so a newer temporary table takes over from the one before.
  tmp_data_ = d;
  made_.push_back({0, nullptr, d, path});
  return d;
}

Index4* TmpMak::addTag(const TAG4INFO* tags) {
  if (!tmp_data_) {
    cur_file = "Source/P0tmpmk";
    cur_line = 136;
    u0error(-999, "has_tmp !=1");
    return nullptr;
  }
  std::string path = claim();
  if (path.empty()) return nullptr;
  // The index has a claimed name of its own, and the extension keeps it in that name's family, so
  // releasing the claim removes it as well.
  Index4* i = i4create(tmp_data_, (path + ".idx").c_str(), tags);
  if (!i) {
    qmt::releaseTempName(path.substr(0, path.rfind('/')), name_);
    return nullptr;
  }
  tmp_index_ = i;
  indexes_.push_back({i, path});
  return i;
}

TmpMak::~TmpMak() {
  if (!has_tmp_) return;
  for (const Made& m : made_) {
    if (m.kind == 1) {
      std::fclose(m.file);
    } else if (cb_) {
      // the owner may have closed every table of the instance already
      for (Data4* d = code4dataFirst(cb_); d; d = code4dataNext(cb_, d))
        if (d == m.table) {
          // The loop must stop here: d is closed and cannot be used to find the next table.
          d4close(d);
          break;
        }
    }
  }
  // Names are released only after the loop above has gone through all files and tables, so closing
  // comes before removal.
  for (const Made& m : made_) qmt::releaseTempName(m.path.substr(0, m.path.rfind('/')), m.path.substr(m.path.rfind('/') + 1));
  for (const MadeIndex& i : indexes_)
    qmt::releaseTempName(i.path.substr(0, i.path.rfind('/')), i.path.substr(i.path.rfind('/') + 1));
}
