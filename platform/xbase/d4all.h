// The table engine: xBase tables (.DBF with .FPT/.DBT memo files), FoxPro compound indexes
// (.CDX) and single indexes (.IDX), xBase expressions, dates, lists and small helpers, under the
// call names the rest of the system uses.
//
// Everything here is one engine instance (Code4) and the objects opened through it. Results are
// the engine's codes: 0 success, positive codes for conditions (r4...), negative codes for errors
// (e4...). An error is also recorded in the instance (code4errorCode) and written to the engine's
// error file ("c4err.log" unless code4logFile names another) unless reporting is switched off.
//
// Ordering of every index: keys compare as unsigned bytes; equal keys keep record-number order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// ---- result codes --------------------------------------------------------------------------
enum : int {
  r4success = 0,
  r4found = 1,
  r4after = 2,
  r4eof = 3,
  r4bof = 4,
  r4entry = 5,
  r4descending = 10,
  r4unique = 20,
  r4uniqueContinue = 25,
  r4ignore = 30,
  r4keep = 35,
  r4locked = 50,  // held by another user
  r4noCreate = 60,
  r4noOpen = 70,
  r4noTag = 80,
  r4terminate = 90,
};

enum : int {
  e4close = -10,
  e4create = -20,
  e4len = -30,
  e4lenSet = -40,
  e4lock = -50,
  e4open = -60,
  e4permiss = -61,
  e4access = -62,
  e4numFiles = -63,
  e4fileFind = -64,
  e4instance = -69,
  e4read = -70,
  e4remove = -80,
  e4rename = -90,
  e4seek = -100,
  e4unlock = -110,
  e4write = -120,
  e4data = -200,
  e4fieldName = -210,
  e4fieldType = -220,
  e4recordLen = -230,
  e4append = -240,
  e4entry = -300,
  e4index = -310,
  e4tagName = -330,
  e4unique = -340,
  e4tagInfo = -350,
  e4commaExpected = -400,
  e4complete = -410,
  e4dataName = -420,
  e4lengthErr = -422,
  e4notConstant = -425,
  e4numParms = -430,
  e4overflow = -440,
  e4rightMissing = -450,
  e4typeSub = -460,
  e4unrecFunction = -470,
  e4unrecOperator = -480,
  e4unrecValue = -490,
  e4undetermined = -500,
  e4tagExpr = -510,
  e4relate = -710,
  e4info = -910,
  e4memory = -920,
  e4parm = -930,
  e4parmNull = -935,
  e4result = -950,
  e4verify = -960,
  e4struct = -970,
};

// access modes (code4accessMode)
enum : int { OPEN4DENY_NONE = 0, OPEN4DENY_WRITE = 1, OPEN4DENY_RW = 2 };
// lock attempts: WAIT4EVER retries until granted
enum : int { WAIT4EVER = -1 };

// field types
enum : char {
  r4str = 'C',
  r4num = 'N',
  r4float = 'F',
  r4date = 'D',
  r4log = 'L',
  r4memo = 'M',
  r4int = 'I',
  r4double = 'B',
  r4currency = 'Y',
  r4dateTime = 'T',
  r4gen = 'G',
};

struct Code4;
struct Data4;
struct Field4;
struct Tag4;
struct Index4;
struct Expr4;
struct Relate4;

// ---- creation descriptors --------------------------------------------------------------------
struct FIELD4INFO {
  const char* name;      // at most 10 characters
  int type;              // 'C','N','F','D','L','M','I','B','Y','T'
  unsigned len;          // ignored for D (8), L (1), M (10 or 4), I (4), B (8), Y (8), T (8)
  unsigned dec;
  unsigned nulls;        // nonzero: the field may hold null (newer field types)
};

struct TAG4INFO {
  const char* name;        // at most 10 characters
  const char* expression;  // key expression
  const char* filter;      // FOR filter, nullptr or "" for none
  int unique;              // 0, r4unique, r4uniqueContinue or e4unique
  int descending;          // 0 or r4descending
};

// ---- the engine instance ---------------------------------------------------------------------
struct Code4Impl;

// One engine instance. Settings are plain members; the code4... setters below set one and give
// back the previous value. Two instances in one process are two users: their opens and locks are
// apart.
struct Code4 {
  int accessMode = OPEN4DENY_NONE;  // 0 shared, 1 and 2 exclusive
  int readOnly = 0;                 // open every table read-only
  int safety = 1;                   // creating over an existing file fails
  int lockAttempts = WAIT4EVER;     // attempts per lock, WAIT4EVER without limit
  int lockDelay = 100;              // hundredths of a second between attempts
  int autoOpen = 1;                 // open the production index with its table
  int errOpen = 1;                  // report open failures as errors
  int errCreate = 1;
  int errFieldName = 1;             // report unknown field names
  int errTagName = 1;
  int errExpr = 1;
  int errGo = 1;
  int errSkip = 1;
  int errDefaultUnique = r4uniqueContinue;  // meaning of TAG4INFO.unique == r4unique on a duplicate
  int singleOpen = 1;
  int errorCode = 0;                // last error (negative) of the instance, 0 when none
  int codePage = 950;               // code-page mark written into new tables (950 or 936)
  // A shared change's journal reaches the disk before anything is overwritten in place, and the
  // changed files before the journal is discarded: a power cut leaves each table as it was
  // before or after the change; d4flush brings the files to the disk. 0 keeps them, and what
  // d4flush writes, in the system's cache only (a process that dies still loses nothing);
  // d4close reaches the disk either way.
  int journalSync = 1;
  std::string logFile = "c4err.log";  // the engine's error file; "" writes none
  std::unique_ptr<Code4Impl> impl;  // open tables, locks, buffers

  Code4();
  ~Code4();
  Code4(const Code4&) = delete;
  Code4& operator=(const Code4&) = delete;
};

int code4init(Code4* c4);
int code4initUndo(Code4* c4);  // closes everything, frees the instance's resources
int code4close(Code4* c4);     // closes every table of the instance
int code4unlock(Code4* c4);    // releases every lock of the instance
int code4flush(Code4* c4);
Data4* code4data(Code4* c4, const char* alias);  // the open table with that alias, or nullptr
int code4accessMode(Code4* c4, int value);
int code4readOnly(Code4* c4, int value);
int code4safety(Code4* c4, int value);
int code4lockAttempts(Code4* c4, int value);
int code4lockDelay(Code4* c4, int value);
int code4autoOpen(Code4* c4, int value);
int code4errOpen(Code4* c4, int value);
int code4errCreate(Code4* c4, int value);
int code4errFieldName(Code4* c4, int value);
int code4errTagName(Code4* c4, int value);
int code4errExpr(Code4* c4, int value);
int code4errorCode(Code4* c4, int value);
const char* code4indexExtension(Code4* c4);  // "cdx"
// first, next open table in order of opening (nullptr at the end)
Data4* code4dataFirst(Code4* c4);
Data4* code4dataNext(Code4* c4, Data4* d4);
int code4numOpen(Code4* c4);

// ---- errors ------------------------------------------------------------------------------------
// Records the error in the instance and writes a line to the error file (unless c4 is null).
int error4(Code4* c4, int code, long extra);
int error4describe(Code4* c4, int code, long extra, const char* s1, const char* s2, const char* s3);
int error4code(Code4* c4);
int error4set(Code4* c4, int code);
const char* error4text(Code4* c4, int code);

// ---- tables ------------------------------------------------------------------------------------
// A name without "." gets ".dbf"; a name ending in "." is a file without extension; the file is
// found case-insensitively in its folder.
Data4* d4open(Code4* c4, const char* name);
Data4* d4openClone(Data4* d4);
Data4* d4create(Code4* c4, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags);
int d4close(Data4* d4);
Code4* d4codeBase(Data4* d4);
const char* d4alias(Data4* d4);
void d4aliasSet(Data4* d4, const char* alias);
const char* d4fileName(Data4* d4);  // full path of the .dbf
int d4readOnly(Data4* d4);          // opened read-only
int d4exclusive(Data4* d4);         // opened exclusively

int d4numFields(Data4* d4);
Field4* d4field(Data4* d4, const char* name);  // nullptr (and e4fieldName when reported) if none
Field4* d4fieldJ(Data4* d4, int j);            // 1-based
int d4fieldNumber(Data4* d4, const char* name);  // 1-based, or a negative error
// the field list as FIELD4INFO (names owned by the table)
int d4fieldInfo(Data4* d4, FIELD4INFO* out, int max);

unsigned d4recWidth(Data4* d4);  // record length including the deleted flag
char* d4record(Data4* d4);       // the record buffer (d4recWidth bytes)
long d4recNo(Data4* d4);         // 0 with no current record, count + 1 at end of file
long d4recCount(Data4* d4);
int d4eof(Data4* d4);
int d4bof(Data4* d4);
int d4deleted(Data4* d4);
int d4changed(Data4* d4, int flag);  // flag >= 0 sets it; gives the previous value

// positioning: in the order of the selected tag, or record order when none is selected
int d4top(Data4* d4);
int d4bottom(Data4* d4);
int d4skip(Data4* d4, long n);
int d4go(Data4* d4, long rec);
int d4goEof(Data4* d4);
int d4goBof(Data4* d4);
double d4position(Data4* d4);  // 0.0 .. 1.0
int d4positionSet(Data4* d4, double pos);

// records
int d4blank(Data4* d4);
int d4appendStart(Data4* d4, int useMemoEntries);
int d4append(Data4* d4);
int d4appendBlank(Data4* d4);
void d4delete(Data4* d4);
void d4recall(Data4* d4);
int d4write(Data4* d4, long rec);  // rec -1: the current record
int d4flush(Data4* d4);
int d4refresh(Data4* d4);        // drop cached data, re-read the count
int d4refreshRecord(Data4* d4);  // re-read the current record

// maintenance: pack, zap and memo compression need the table open exclusively (e4access)
int d4pack(Data4* d4);
int d4zap(Data4* d4, long first, long count);
int d4memoCompress(Data4* d4);
int d4reindex(Data4* d4);

// locks between processes (FoxPro positions); r4locked when another user holds it
int d4lock(Data4* d4, long rec);
int d4lockAll(Data4* d4);
int d4lockAppend(Data4* d4);
int d4lockFile(Data4* d4);
int d4lockTest(Data4* d4, long rec);  // 1 when this table holds the record's lock
int d4unlock(Data4* d4);

// ---- index files and tags ----------------------------------------------------------------------
int d4seek(Data4* d4, const char* key);             // r4success, r4after, r4eof
int d4seekN(Data4* d4, const char* key, int len);
int d4seekDouble(Data4* d4, double key);
int d4seekNext(Data4* d4, const char* key);
Tag4* d4tag(Data4* d4, const char* name);  // nullptr (and e4tagName when reported) if none
Tag4* d4tagDefault(Data4* d4);             // the selected tag, else the first of the production index
Tag4* d4tagNext(Data4* d4, Tag4* tag);     // nullptr: the first tag
Tag4* d4tagPrev(Data4* d4, Tag4* tag);     // nullptr: the last tag
void d4tagSelect(Data4* d4, Tag4* tag);    // nullptr: record order
Tag4* d4tagSelected(Data4* d4);
int d4numTags(Data4* d4);
Index4* d4index(Data4* d4, const char* name);  // nullptr: the production index

Index4* i4open(Data4* d4, const char* name);
Index4* i4create(Data4* d4, const char* name, const TAG4INFO* tags);  // ".cdx", or ".idx" by name
int i4close(Index4* i4);
int i4reindex(Index4* i4);
Tag4* i4tag(Index4* i4, const char* name);
const char* i4fileName(Index4* i4);
// a copy of the tag list; the caller frees it with u4free
TAG4INFO* i4tagInfo(Index4* i4);

const char* t4alias(Tag4* t4);
Expr4* t4expr(Tag4* t4);
Expr4* t4filterExpr(Tag4* t4);  // nullptr without filter
const char* t4exprSource(Tag4* t4);
const char* t4filterSource(Tag4* t4);  // "" without filter
int t4unique(Tag4* t4);
int t4descending(Tag4* t4);
int t4keyLen(Tag4* t4);
Index4* t4index(Tag4* t4);
// the key of the current record of the tag's table (key length bytes, not terminated)
const char* t4keyCurrent(Tag4* t4);

// ---- fields ------------------------------------------------------------------------------------
const char* f4name(Field4* f);
int f4type(Field4* f);
unsigned f4len(Field4* f);
int f4decimals(Field4* f);
Data4* f4data(Field4* f);
char* f4ptr(Field4* f);  // the field's bytes in the record buffer

const char* f4str(Field4* f);  // the whole field as text (blank-padded), valid until the next call
double f4double(Field4* f);
long f4long(Field4* f);
int f4int(Field4* f);
int f4char(Field4* f);
int f4true(Field4* f);
int f4null(Field4* f);

void f4assign(Field4* f, const char* text);  // padded or cut to the field's length
void f4assignN(Field4* f, const char* text, unsigned len);
void f4assignChar(Field4* f, int ch);
void f4assignDouble(Field4* f, double value);  // rounded to the decimals; too wide: filled "*"
void f4assignLong(Field4* f, long value);
void f4assignInt(Field4* f, int value);
void f4assignField(Field4* dest, Field4* src);
void f4assignNull(Field4* f);
void f4blank(Field4* f);

// memo fields (M, G, and B when it is a memo): contents valid until the next memo call
const char* f4memoStr(Field4* f);
unsigned f4memoLen(Field4* f);
const char* f4memoPtr(Field4* f);
int f4memoAssign(Field4* f, const char* text);
int f4memoAssignN(Field4* f, const char* data, unsigned len);
int f4memoFree(Field4* f);

// ---- expressions -------------------------------------------------------------------------------
// xBase expressions on the current record of the table (alias->FIELD: another open table of the
// same instance). Texts compare as unsigned bytes; "=" is the prefix equality of SET EXACT OFF
// (the left side begins with the right side, whose trailing blanks do not count); "==" is
// equality apart from trailing blanks. Result types and lengths, as index keys use them:
//   'C' a fixed length (from the field lengths and constant arguments); the value is padded to it
//   'N' length 8 (the key is the 8-byte double); as text right-aligned in the display width
//   'D' length 8; as text "CCYYMMDD"; expr4double gives the Julian day (0: no date)
//   'L' length 1; as text "T" or "F"
//   'T' length 8; as text "CCYYMMDDhh:mm:ss"; expr4double gives milliseconds since Julian day 0
// Values stay valid until the next evaluation of the same expression.
Expr4* expr4parse(Data4* d4, const char* text);  // nullptr and an error (with position) if bad
// the same, as the side programs call it; the tag, when given, is the one the text is a key of
Expr4* expr4parseLow(Data4* d4, const char* text, Tag4* tag);
void expr4free(Expr4* e);
int expr4vary(Expr4* e, char** result);  // the value as text; the length, or a negative error
const char* expr4str(Expr4* e);          // the value as text (blank-padded to expr4len)
double expr4double(Expr4* e);
double expr4double2(Expr4* e, int* error);
int expr4true(Expr4* e);   // 1 true, 0 false, negative error
int expr4type(Expr4* e);   // 'C','N','D','L' (r4str, r4num, r4date, r4log)
int expr4len(Expr4* e);
int expr4typeCB(Expr4* e);
int expr4lenCB(Expr4* e);
const char* expr4source(Expr4* e);
Data4* expr4data(Expr4* e);
int expr4errorPos(Code4* c4);  // position (0-based) of the last parse error in its text

// ---- relations ---------------------------------------------------------------------------------
// A relation ties slave tables to a master table: for each slave, the value of its master
// expression on the master's current record is sought in the slave's tag (which the relation
// selects on the slave). A slave whose key is not there stands at end of file, so its fields
// read blank. Slaves may have slaves of their own; the walking order is each relation, then its
// slaves in the order they were made, depth first.
Relate4* relate4init(Data4* master);  // the top relation of master
// nullptr and an error when the expression does not parse on the master
Relate4* relate4createSlave(Relate4* master, Data4* slave, const char* masterExpr, Tag4* slaveTag);
int relate4doAll(Relate4* r);  // every slave below r, in walking order: 0 or a negative error
int relate4doOne(Relate4* r);  // this slave only: r4success found, r4eof not found (blank)
Relate4* relate4next(Relate4* r);    // the next relation in walking order, nullptr after the last
Relate4* relate4master(Relate4* r);  // nullptr for the top relation
Data4* relate4data(Relate4* r);
Tag4* relate4dataTag(Relate4* r);      // nullptr for the top relation
Expr4* relate4masterExpr(Relate4* r);  // nullptr for the top relation
// frees the whole relation r belongs to; closeFiles: also closes every table in it
int relate4free(Relate4* r, int closeFiles);

// ---- dates -------------------------------------------------------------------------------------
// A date is 8 characters "CCYYMMDD" (blanks: no date) or its true Julian day number (0: no date).
long date4long(const char* date8);
void date4assign(char* date8, long julian);
// isOle nonzero: the number counts days from 1899-12-30 (OLE dates), not Julian days
void date4assignLow(char* date8, long day, int isOle);
void date4today(char* date8);
int date4year(const char* date8);
int date4month(const char* date8);
int date4day(const char* date8);
int date4dow(const char* date8);  // 1 Sunday .. 7 Saturday, 0 no date
// picture letters: CC YY MM DD, MMM (month name), other characters copied
void date4format(const char* date8, char* result, const char* picture);
// the date a text shows by the picture (blanks when it is no date); a picture without CC takes
// the year of the two YY digits within the hundred years that end 20 years from today
void date4init(char* date8, const char* value, const char* picture);
long date4yymmddToLong(int year, int month, int day);  // 0 when not a date

// ---- low-level files ---------------------------------------------------------------------------
struct FILE4 {
  Code4* codeBase = nullptr;
  int fd = -1;
  int isReadOnly = 0;
  std::string name;
};
int file4open(FILE4* f, Code4* c4, const char* name, int doAlloc);  // r4noOpen when missing
int file4create(FILE4* f, Code4* c4, const char* name, int doAlloc);
int file4close(FILE4* f);
long long file4len(FILE4* f);
int file4lenSet(FILE4* f, long long len);
unsigned file4read(FILE4* f, long long pos, void* buf, unsigned len);  // bytes read
int file4readAll(FILE4* f, long long pos, void* buf, unsigned len);    // e4read when short
int file4write(FILE4* f, long long pos, const void* buf, unsigned len);
int file4flush(FILE4* f);
int file4lock(FILE4* f, long long pos, long long len);    // r4locked when held elsewhere
int file4unlock(FILE4* f, long long pos, long long len);

// ---- lists and memory pools --------------------------------------------------------------------
struct LINK4 {
  LINK4* n = nullptr;
  LINK4* p = nullptr;
};
struct LIST4 {
  LINK4* lastNode = nullptr;
  LINK4* selected = nullptr;
  int nLink = 0;
};
void l4add(LIST4* list, LINK4* item);  // at the end
void l4addBefore(LIST4* list, LINK4* anchor, LINK4* item);
void l4addAfter(LIST4* list, LINK4* anchor, LINK4* item);
void* l4first(const LIST4* list);
void* l4last(const LIST4* list);
void* l4next(const LIST4* list, const void* link);  // nullptr: the first
void* l4prev(const LIST4* list, const void* link);
void* l4pop(LIST4* list);
void l4remove(LIST4* list, void* item);
int l4numNodes(const LIST4* list);

struct MEM4;
MEM4* mem4create(Code4* c4, int start, unsigned size, int expand, int isTemp);
void* mem4alloc(MEM4* m);  // zeroed
void mem4free(MEM4* m, void* p);
void mem4release(MEM4* m);

// ---- utilities ---------------------------------------------------------------------------------
void* u4alloc(long long n);  // zeroed
void u4free(void* p);
// the engine's build switches; bit 3 (value 8) would mark a client/server build, never set here
long u4switch();
int u4ncpy(char* to, const char* from, unsigned len);  // copies at most len - 1, terminates
// the piece of a path: the name with or without its folder and extension
int u4namePiece(char* result, unsigned len, const char* from, int givePath, int giveExt);
