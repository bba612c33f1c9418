// Process globals, engine start-up and the error-log table.
#include "P0glob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"

std::string version_no = "  ";
std::string default_dir = "  ";
std::string current_dir = "  ";
std::string tmpfile_dir = "  ";
std::string errlog1_dir = "  ";
std::string server_dir = "  ";
std::string cur_id = "  ";
std::string cur_file = "  ";
unsigned cur_line = 0;
std::string debug_info = " ";
std::string compiler_day = "        ";
std::string compiler_time = "        ";
std::string module_name = "            ";
Expr4* expr = nullptr;
const char* result = nullptr;
Relate4* r0mast = nullptr;
int ret_err = 0;
std::string cus_str = "  ";
std::string trace_str = "  ";
std::string super_pass = "  ";
std::string s4server_id = " ";
std::string c4client_user = "PUBLIC";
std::string c4client_pwd;

namespace qmt {
bool isBlank(const std::string& s);
namespace {
// Borrowed, not owned: the instance passed to d0init must outlive every use through engine().
Code4* g_engine = nullptr;
std::string g_installationProblem;

// The installation settings of the main program fill the installation globals still blank.
void loadInstallation() {
  prof::InstallSettings s;
  prof::IoResult io = prof::loadInstallSettings(prof::installSettingsPath("kvd"), s);
  // A missing settings file is no problem and leaves the text empty; other read failures keep
  // their reason for installationProblem().
  g_installationProblem = io.ok || io.missing ? "" : io.error;
  if (!io.ok) return;
  // The setting is UTF-8 and the global holds code-page bytes, so it is converted first and only
  // then fitted to 30 bytes; the other way round would measure the wrong length.
  if (isBlank(cus_str) && !s.cusStr.empty()) cus_str = cp::fit(cp::fromUtf8(s.cusStr), 30);
  if (isBlank(trace_str) && !s.traceStr.empty()) trace_str = s.traceStr;
  if (isBlank(super_pass) && !s.superPass.empty()) super_pass = s.superPass;
  // This global starts empty, not as two blanks, hence the different test.
  if (c4client_pwd.empty()) c4client_pwd = s.engineFtpPassword;
}

// The library's own build date, "CCYYMMDD", from the compiler's "Mmm dd yyyy".
std::string buildDate() {
  // The month is found by its offset in this text. For "Dec  9 2026" the offset is 33, and 33 / 3
  // + 1 is 12; atoi skips the extra blank before the 9, and the result is "20261209".
  static const char* const kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* d = __DATE__;
  const char* m = std::strstr(kMonths, std::string(d, 3).c_str());
  int month = m ? int(m - kMonths) / 3 + 1 : 1;
  int day = std::atoi(d + 4);
  return std::string(d + 7, 4) + char('0' + month / 10) + char('0' + month % 10) +
         char('0' + day / 10) + char('0' + day % 10);
}

// Write and search permission are both needed to create files in a folder, so a folder that is
// merely readable is refused.
bool usableFolder(const char* path) {
  struct stat st;
  return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
         access(path, R_OK | W_OK | X_OK) == 0;
}

std::string workingFolder() {
  std::string dir(256, '\0');
  // ERANGE means the buffer was too small, so it is doubled and the call repeated; another error,
  // such as a removed folder, gives "." instead.
  while (!getcwd(dir.data(), dir.size())) {
    if (errno != ERANGE) return ".";
    dir.resize(dir.size() * 2);
  }
  // Cuts the buffer at the terminator; otherwise the zero bytes behind the path would stay part of
  // the string and end up in the middle of joined names.
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}
}  // namespace

bool isBlank(const std::string& s) {
  return (s.size() < 1 || s[0] == ' ') && (s.size() < 2 || s[1] == ' ');
}

Code4* engine() { return g_engine; }
const std::string& installationProblem() { return g_installationProblem; }
}  // namespace qmt

void d0init(Code4& cb) {
  code4initUndo(&cb);
  code4init(&cb);
  code4accessMode(&cb, OPEN4DENY_NONE);
  code4readOnly(&cb, 0);
  code4errOpen(&cb, 1);
  code4errFieldName(&cb, 1);
  // the working folder at start (the data folder), wherever the program works later
  cb.logFile = qmt::workingFolder() + "/c4err.log";
  // The engine keeps no transaction log, so there is none to switch off.
  qmt::g_engine = &cb;
}

// Only the engine instance is used; the numeric arguments have no effect, and the result is 0 in
// every case.
int d0initialize(Code4& cb, int, int, int, int, long) {
  d0init(cb);
  return 0;
}

void prc_init1(const char* source, unsigned line) {
  using qmt::isBlank;
  if (isBlank(compiler_day)) compiler_day = qmt::buildDate();
  cur_file = source ? source : "";
  cur_line = line;
  ret_err = 0;
  // These shared pointers are dropped, not freed, so call this before e0parse2 has set expr or a
  // relation has been stored in r0mast.
  r0mast = nullptr;
  expr = nullptr;
  result = nullptr;
  // Installation settings; while one is unset it stays blank (no built-in values).
  qmt::loadInstallation();
  // Must come before the steps below, since current_dir is the value the other folders fall back
  // on.
  if (isBlank(current_dir)) current_dir = qmt::workingFolder();
  for (std::string* dir : {&default_dir, &server_dir, &tmpfile_dir})
    if (isBlank(*dir)) *dir = current_dir;
  if (isBlank(errlog1_dir)) {
    // "err" is tried only when "ERR" is not set at all. If "ERR" names an unusable folder, the
    // working folder is taken without looking at "err".
    const char* named = std::getenv("ERR");
    if (!named) named = std::getenv("err");
    errlog1_dir = named && qmt::usableFolder(named) ? std::string(named) : current_dir;
  }
}

void cleartype() {}
void keyboard(const char*) {}
void set_date() {}
void del_tmp() {}
void e4hook(Code4*, int, const char*, const char*, const char*) {}
void getBotAdr(int&, int&, int&) {}
int chkDBCS(int, int) { return 1; }
int d0buf_init(long, long, long, long) { return 1; }
int is_color() { return 1; }
int cprint() { return 0; }
int y4kbhit() { return 0; }
int d0buf_total(long, int, int) { return 0; }
int d0buf_unit(long) { return 0; }
double diskfree() { return 0.0; }

// ---- ERR_LOG1 ------------------------------------------------------------------------------------

int ERR_LOG1::open(Code4& cb) {
  // The names here and the slots below must keep the same order, because slot i receives the field
  // named in row i. The last row, with a null name, ends the list for d4create.
  static const FIELD4INFO kFields[] = {
      {"SYS_ID", 'C', 10, 0, 0},     {"ERR_DAY", 'D', 8, 0, 0},     {"ERR_TIME", 'C', 5, 0, 0},
      {"PRC_FILE", 'C', 12, 0, 0},   {"CUR_LINE", 'C', 4, 0, 0},    {"DBF_NAME", 'C', 8, 0, 0},
      {"NTX_NAME", 'C', 8, 0, 0},    {"ERR_CODE", 'C', 5, 0, 0},    {"ERR_STR", 'C', 50, 0, 0},
      {"DESC1", 'C', 50, 0, 0},      {"DESC2", 'C', 50, 0, 0},      {"DESC3", 'C', 50, 0, 0},
      {"DEBUG_DIR", 'C', 50, 0, 0},  {"DEBUG_INFO", 'C', 50, 0, 0}, {nullptr, 0, 0, 0, 0}};
  // Lets an object that is already open be opened again without leaving its earlier table behind.
  close();
  // A missing table is expected on first use, so reporting is switched off for the attempt; the
  // caller's settings are put back below on success and failure alike.
  int oldErrOpen = code4errOpen(&cb, 0);
  int oldErrCreate = code4errCreate(&cb, 0);
  code4errorCode(&cb, 0);
  data = d4open(&cb, "ERR_LOG1");
  if (!data) {
    // Clears the code of the failed open, so that the code read below comes from the create.
    code4errorCode(&cb, 0);
    data = d4create(&cb, "ERR_LOG1", kFields, nullptr);
  }
  // When there is no table but the engine left no code, e4open stands in, so a failure cannot be
  // returned as 0.
  int rc = data ? 0 : (cb.errorCode ? cb.errorCode : e4open);
  code4errOpen(&cb, oldErrOpen);
  code4errCreate(&cb, oldErrCreate);
  if (rc != 0) {
    close();
    return rc;
  }
  Field4** slots[] = {&SYS_ID,  &ERR_DAY, &ERR_TIME, &PRC_FILE, &CUR_LINE,  &DBF_NAME,  &NTX_NAME,
                      &ERR_CODE, &ERR_STR, &DESC1,    &DESC2,    &DESC3,     &DEBUG_DIR, &DEBUG_INFO};
  // 14 is the number of slots; the closing row of kFields is not looked up.
  for (int i = 0; i < 14; ++i) {
    *slots[i] = d4field(data, kFields[i].name);
    // An existing table may have another structure. If one field is missing the table is closed
    // again, so callers do not get a half-filled object.
    if (!*slots[i]) {
      close();
      return e4fieldName;
    }
  }
  return 0;
}

// Does nothing harmful when no table is open, and then returns 0. The field pointers belong to the
// table, so they are cleared together with data.
int ERR_LOG1::close() {
  int rc = data ? d4close(data) : 0;
  data = nullptr;
  SYS_ID = ERR_DAY = ERR_TIME = PRC_FILE = CUR_LINE = DBF_NAME = NTX_NAME = nullptr;
  ERR_CODE = ERR_STR = DESC1 = DESC2 = DESC3 = DEBUG_DIR = DEBUG_INFO = nullptr;
  return rc;
}
