// A snapshot of the open tables (selected tag and record of each) and the way back to it, so a
// nested operation leaves every table as it found it.
#pragma once

#include <vector>

#include "platform/xbase/d4all.h"

class ObjStru {
 public:
  ObjStru() = default;
  ~ObjStru();
  ObjStru(const ObjStru&) = delete;
  ObjStru& operator=(const ObjStru&) = delete;

  // Remembers the caller's current-table and current-tag variables and every open table's tag
  // and record (-2 at end of file). A second call without a restore adds a second set.
  void saveData(Code4* cb, Data4** current, Tag4** tag);
  // Closes the tables opened since, gives every saved table its tag back and, when reposition is
  // 1, its record (a record past the table's count now is not used); the caller's variables get
  // their saved values back.
  void restoreData(int reposition);
  // The caller's current table gets its saved tag back.
  void resOrder();
  // Closes the tables opened since saveData and forgets the snapshot.
  void freeOrder();
  // Closes the tables opened since saveData (newest first); with an alias only the newest such
  // table of that alias.
  void closeNew(const char* alias = nullptr);
  // Makes the table of that alias current, opening it (with its tag of the table's name) when it
  // is not open.
  void openNew(const char* alias);
  // Selects the caller's current tag on the caller's current table.
  void selectCur();

  int hasSaved() const { return has_save_; }

 private:
  struct Entry {
    Data4* data;
    Tag4* tag;
    long rec;
  };
  bool isOpen(Data4* d) const;
  bool saved(Data4* d) const;
  void writeBack();

  Data4* cur_data_ = nullptr;
  Tag4* cur_tag_ = nullptr;
  int has_save_ = 0;
  std::vector<Entry> entries_;
  Code4* cb_ = nullptr;
  Data4** cur_var_ = nullptr;
  Tag4** tag_var_ = nullptr;
};
