// CodGeni: the record-access base of every frame window, menu window and procedure object.
//
// It binds its owner to the one engine instance of the process (assignCb), remembers the open
// table and index tag the owner works on (the current table and tag), keeps the owner's snapshot
// of the table states around a nested operation (saveData ... restoreData), and offers the
// utility library's record routines as members on the current table. The caller's source file
// and line go through unchanged, so an internal error names the module line that asked.
//
// Tables are opened by their bare name: the working folder is the data folder.
//
// Until assignCb the object is unbound: members with an int result give -1 and do nothing, the
// others do nothing, chkOvr gives -1. A bound object without a current table behaves the same
// for the members that work on the current table.
#pragma once

#include "P0objstr.h"
#include "platform/xbase/d4all.h"

class CodGeni {
 public:
  CodGeni();
  virtual ~CodGeni();
  // A copy is bound to the same engine with the same current table and tag and range key; it
  // starts without a snapshot (a snapshot belongs to the object that took it).
  CodGeni(const CodGeni& other);
  CodGeni& operator=(const CodGeni& other);

  void assignCb(Code4* codeBase) { cb = codeBase; }
  Code4* codeBase() const { return cb; }
  Data4* curData() const { return cur_data; }
  Tag4* curTag() const { return cur_tag; }

  // Progress text (the table definitions report through it); empty here, frame windows show it
  // in their status line and put their idle text back on w4clear.
  virtual void w4clear();
  virtual void w4(const char* text);
  // End-of-range test of a scan or pick-list fill: -1 unbound; list mode 1: 1 at end or
  // beginning of file, else 0; any other mode 0. Derived classes also end when the mode's key no
  // longer begins with range_key.
  virtual int chkOvr(int mode);

  // Opens a table shared by name; it becomes current with its default tag. 0 or -1.
  int net_use2(const char* name, const char* source, unsigned line);
  void select2(int area, const char* source, unsigned line);
  void select2(const char* alias, const char* source, unsigned line);
  void order(int n);
  void order(const char* tagName);
  void top2(const char* source, unsigned line);
  void bottom2(const char* source, unsigned line);
  void go2(long rec, const char* source, unsigned line);
  void skip2(long n, const char* source, unsigned line);
  int seek2(const char* key, const char* source, unsigned line);      // 0 found, 2 not, 3 eof
  int rel_seek2(const char* key, const char* source, unsigned line);  // not found: at eof
  int rel_skip(const char* key);  // 1 moved within the key range, 2 the range has ended
  int add_rec2(const char* source, unsigned line);
  int rec_lock2(long rec, const char* source, unsigned line);
  int fil_lock2(const char* source, unsigned line);
  void unlock_all();
  void e0parse(const char* expression);
  void saveData();
  void restoreData(int reposition);
  void resOrder();
  void freeOrder();

  // These need a bound object with a current table.
  const char* e0eval(const char* expression);
  void d0select(Data4* data);  // that open table and its selected tag become current
  // Every field of the source's current record into the same-named field of the current record
  // buffer; nothing is written or appended.
  void rep_rec(Data4* source);
  void rep_fid(Data4* source, const char* sourceField, const char* destField);
  // As rep_rec(source), leaving out the fields named in the null-ended list (exact names: the
  // engine reports field names in upper case).
  void rep_rec(Data4* source, const char* name, ...);

  // Key prefix of the range a derived class walks; its own chkOvr compares with it.
  char range_key[80] = {};

 protected:
  Code4* cb = nullptr;
  Data4* cur_data = nullptr;
  Tag4* cur_tag = nullptr;
  ObjStru saved;

 private:
  bool ready() const { return cb != nullptr && cur_data != nullptr; }
};
