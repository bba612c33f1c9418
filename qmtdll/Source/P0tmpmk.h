// Temporary names, files, tables and index files.
//
// A temporary name is taken by creating a file of exactly that name exclusively (O_EXCL), so two
// processes sharing a folder never get one name; the name is drawn again while any file of that
// base name, with any extension and in any letter case, exists. The process keeps that file open
// with a lock on it until it removes the name, so other processes can tell that the name and every
// file of that base name ("##123456.dbf", ".idx", ...) are in use: work files are removed only by
// their maker (at the latest when it ends) or, by sweepWorkFiles, when no process holds them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/xbase/d4all.h"

// A free eight-character name in the current folder: the prefix ("##" when k is -1, else the
// first k characters of dest) and random digits. Writes it into dest (room for 9 bytes) and
// returns dest, or returns none after 100 names that were taken.
char* mk_temp(char* dest, int k);
// Makes the folder current: 0, or -1 when it cannot be entered.
int ch_dir(const char* path);

// Owns the temporary files, tables and index files it makes in tmpfile_dir; its destructor
// closes and removes them all.
class TmpMak {
 public:
  TmpMak() = default;
  ~TmpMak();
  TmpMak(const TmpMak&) = delete;
  TmpMak& operator=(const TmpMak&) = delete;

  void assignCB(Code4* cb) { cb_ = cb; }
  // A new temporary file opened "w+b", or none.
  FILE* tmpfile();
  // A new temporary table of these fields (no index), or none.
  Data4* tmpfile(const FIELD4INFO* fields);
  // A new index file with these tags on the last temporary table, or none.
  Index4* addTag(const TAG4INFO* tags);

  const std::string& lastName() const { return name_; }

 private:
  struct Made {
    int kind;  // 1 file, 0 table
    FILE* file;
    Data4* table;
    std::string path;  // the claimed name, full path, no extension
  };
  struct MadeIndex {
    Index4* index;
    std::string path;
  };
  std::string claim();  // a new name in tmpfile_dir (full path), "" when none

  int has_tmp_ = 0;
  Data4* tmp_data_ = nullptr;
  Index4* tmp_index_ = nullptr;
  int tmp_handle_ = -1;
  FILE* tmp_file_ = nullptr;
  std::vector<Made> made_;
  std::string name_;
  std::vector<MadeIndex> indexes_;
  Code4* cb_ = nullptr;
};

namespace qmt {
// Takes a free name in the folder: prefix + random digits up to eight characters. Gives the
// name without folder, "" after 100 taken names.
std::string claimTempName(const std::string& folder, const std::string& prefix);
// Gives a name of this process back: removes every file of that base name in its folder.
void releaseTempName(const std::string& folder, const std::string& name);
// Removes the work files ("#" names) of the folder that no process holds: a file is held when
// any file of its base name carries a lock. Gives the number of files removed.
int sweepWorkFiles(const std::string& folder);
}  // namespace qmt
