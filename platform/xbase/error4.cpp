// Errors of the engine: the pending code of the instance and one line per error in the error file.
//
// A line reads: date time, "error", the code, the code's text, then the details that the caller
// gave (file, field, record ...), separated by " | ". The file is opened for each line, so several
// processes can share it and a line is never lost in a buffer when a process dies.
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/xbase/table4.h"

namespace {

struct CodeText {
  int code;
  const char* text;
};

constexpr CodeText kTexts[] = {
    {e4close, "closing a file"},
    {e4create, "creating a file"},
    {e4len, "determining the length of a file"},
    {e4lenSet, "setting the length of a file"},
    {e4lock, "locking"},
    {e4open, "opening a file"},
    {e4permiss, "permission denied"},
    {e4access, "file access denied"},
    {e4numFiles, "too many open files"},
    {e4fileFind, "file not found"},
    {e4instance, "engine instance not initialized"},
    {e4read, "reading a file"},
    {e4remove, "removing a file"},
    {e4rename, "renaming a file"},
    {e4seek, "seeking a position in a file"},
    {e4unlock, "unlocking"},
    {e4write, "writing to a file"},
    {e4data, "damaged data file"},
    {e4fieldName, "unknown field name"},
    {e4fieldType, "unknown field type"},
    {e4recordLen, "record length is too large"},
    {e4append, "appending a record"},
    {e4entry, "index entry not found"},
    {e4index, "damaged index file"},
    {e4tagName, "unknown tag name"},
    {e4unique, "unique key error"},
    {e4tagInfo, "tag information is invalid"},
    {e4commaExpected, "comma or bracket expected"},
    {e4complete, "expression not complete"},
    {e4dataName, "data file name not located"},
    {e4lengthErr, "IIF() needs parameters of the same length"},
    {e4notConstant, "SUBSTR() and STR() need constant parameters"},
    {e4numParms, "number of parameters is wrong"},
    {e4overflow, "overflow while evaluating an expression"},
    {e4rightMissing, "right bracket missing"},
    {e4typeSub, "sub-expression type is wrong"},
    {e4unrecFunction, "unrecognized function"},
    {e4unrecOperator, "unrecognized operator"},
    {e4unrecValue, "unrecognized value"},
    {e4undetermined, "undetermined expression"},
    {e4tagExpr, "tag expression is invalid"},
    {e4relate, "relation error"},
    {e4info, "unexpected information"},
    {e4memory, "out of memory"},
    {e4parm, "unexpected parameter"},
    {e4parmNull, "null parameter"},
    {e4result, "unexpected result"},
    {e4verify, "structure verification failed"},
    {e4struct, "data structure corrupt"},
    {r4locked, "held by another user"},
    {r4noOpen, "file could not be opened"},
    {r4noCreate, "file could not be created"},
};

void writeLine(Code4* c4, const std::string& line) {
  if (c4->logFile.empty()) return;
  xb_os::Os& os = xb_os::current();
  int fd = os.open(c4->logFile, xb_os::OpenMode::append);
  if (fd < 0) return;  // nowhere to report: the result code still tells the caller
  os.pwrite(fd, line.data(), line.size(), 0);
  os.close(fd);
}

}  // namespace

const char* error4text(Code4*, int code) {
  for (const CodeText& t : kTexts)
    if (t.code == code) return t.text;
  return code == 0 ? "no error" : "unknown error";
}

int error4describe(Code4* c4, int code, long extra, const char* s1, const char* s2, const char* s3) {
  if (!c4) return code;
  // a record's write and the index pages changed meanwhile on helper threads may both fail
  static std::mutex reporting;
  std::lock_guard<std::mutex> one(reporting);
  c4->errorCode = code;
  int y, mo, d, h, mi, s;
  xb_os::current().now(&y, &mo, &d, &h, &mi, &s);
  char head[96];
  std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d error %d: ", y, mo, d, h, mi, s,
                code);
  std::string line = head;
  line += error4text(c4, code);
  for (const char* part : {s1, s2, s3})
    if (part && *part) {
      line += " | ";
      line += part;
    }
  if (extra != 0) line += " | " + std::to_string(extra);
  line += '\n';
  if (c4->impl) c4->impl->lastErrorText = line;
  writeLine(c4, line);
  return code;
}

int error4(Code4* c4, int code, long extra) {
  return error4describe(c4, code, extra, nullptr, nullptr, nullptr);
}

int error4code(Code4* c4) { return c4 ? c4->errorCode : e4parmNull; }

int error4set(Code4* c4, int code) {
  if (!c4) return 0;
  int old = c4->errorCode;
  c4->errorCode = code;
  return old;
}

namespace xb4 {

int fieldOverflow(Field4* f) {
  Data4* d4 = f->data;
  std::string rec = d4->recNum > 0 ? std::to_string(d4->recNum) : std::string("new record");
  std::string what = "value too wide for field " + f->name + " (record " + rec + ")";
  return error4describe(d4->codeBase, e4overflow, 0, d4->path.c_str(), what.c_str(), nullptr);
}

void logNote(Code4* c4, const char* what, const char* detail) {
  if (!c4) return;
  int y, mo, d, h, mi, sec;
  xb_os::current().now(&y, &mo, &d, &h, &mi, &sec);
  char head[64];
  std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d note: ", y, mo, d, h, mi, sec);
  std::string line = std::string(head) + what;
  if (detail && *detail) line += std::string(" | ") + detail;
  writeLine(c4, line + "\n");
}

}  // namespace xb4
