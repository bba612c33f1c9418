// Table access routines over the one engine instance.
//
// Each routine that takes the caller's source file and line stores them in cur_file and cur_line
// before anything else, so the internal-error box names the module line that asked. Deleted
// records are passed over; seek1 answers 0 found, 2 not found (the record after the key is
// current), 3 end of file. Lock routines try once per attempt and wait 200 ms while another user
// holds the lock; the wait shows in the status line and Esc ends it as the failure -1.
#pragma once

#include "platform/xbase/d4all.h"

int net_use1(Code4* cb, Data4*& data, Tag4*& tag, const char* name, const char* source,
             unsigned line);
// Repairs the record count in the header of a .dbf from the file's length: 0 right or repaired
// (also when the file cannot be opened), 1 a wrong count kept on a read-only instance, another
// value when reading or writing the file failed.
int checkDbfHeader(Code4& cb, const char* path);
int d0use_excl(Code4* cb, Data4*& data, const char* name);

void top1(Data4* data, const char* source, unsigned line);
void bottom1(Data4* data, const char* source, unsigned line);
void skip1(Code4* cb, Data4* data, long n, const char* source, unsigned line);
void go1(Data4* data, long rec, const char* source, unsigned line);
// An empty key (length 0) goes to the first record; a key of blanks is sought as it is.
int seek1(Data4* data, const char* key, const char* source, unsigned line);
int rel_seek1(Data4* data, const char* key, const char* source, unsigned line);
int rel_skip2(Code4* cb, Data4* data, const char* key);

int add_rec1(Code4* cb, Data4* data, const char* source, unsigned line);
int fil_lock1(Code4* cb, Data4* data, const char* source, unsigned line);
int rec_lock1(Code4* cb, Data4* data, long rec, const char* source, unsigned line);
void unlock_all2(Code4* cb);

void apd_rec2(Code4* cb, Data4* dest, Data4* src);
void rep_rec2(Code4* cb, Data4* dest, Data4* src);
// As rep_rec2; destination fields named in the null-ended list are left unchanged.
void rep_rec2(Code4* cb, Data4* dest, Data4* src, const char* keep, ...);
void rep_fid2(Data4* dest, Data4* src, const char* srcField, const char* destField = nullptr);

int cal_open2(Code4* cb);
int get_are1(Code4* cb, const char* alias);
void do1(const char* source, unsigned line);
const char* get_dbfpath(const char* name);

namespace qmt {
// The status text shown while a lock wait lasts.
const char* lockWaitText();
}
