// Process-wide globals of the utility library and the start-up routines.
//
// Every deliverable of the main program reads and writes these directly. A text global that
// start-up fills begins as two blanks; "blank" means its first two characters are blanks, and
// prc_init1 fills only blank ones, so a value put in before start-up stays. Texts are bytes of the
// active code page and have no fixed capacity.
#pragma once

#include <string>

#include "platform/xbase/d4all.h"

extern std::string version_no;   // program version (the main program writes at most 5 characters)
extern std::string default_dir;  // the data folder
extern std::string current_dir;  // the working folder at start
extern std::string tmpfile_dir;  // work tables and spool files
extern std::string errlog1_dir;  // folder of the error-log table
extern std::string server_dir;
extern std::string cur_id;       // two-digit number of the module window opened last
extern std::string cur_file;     // source file of the data call under way
extern unsigned cur_line;        // its line
extern std::string debug_info;   // the engine call under way ("seek(...)"), one blank after it
extern std::string compiler_day;
extern std::string compiler_time;
extern std::string module_name;
extern Expr4* expr;              // the shared parsed expression (e0parse2)
extern const char* result;       // text of the last e0string
extern Relate4* r0mast;          // the module windows' relation
extern int ret_err;
extern std::string cus_str;      // installation settings: the firm name,
extern std::string trace_str;    // the installation code (10 characters),
extern std::string super_pass;   // the data-restore password (salted hash)
extern std::string s4server_id;
extern std::string c4client_user;
extern std::string c4client_pwd;

// Initialises the engine instance with the system's settings: shared access, read-write, open
// failures and unknown field names reported, error file "c4err.log" in the working folder at the
// call, no transaction log. The instance is remembered so that a fatal internal error can flush
// and close its tables.
void d0init(Code4& cb);
int d0initialize(Code4& cb, int, int, int, int, long);
// Start-up initialisation of the globals (fills blank ones only, see above).
void prc_init1(const char* source, unsigned line);

// Entry points kept for their callers; each has a fixed effect.
void cleartype();
void keyboard(const char*);
void set_date();
void del_tmp();
void e4hook(Code4*, int, const char*, const char*, const char*);
void getBotAdr(int&, int&, int&);
int chkDBCS(int, int);
int d0buf_init(long, long, long, long);
int is_color();
int cprint();
int y4kbhit();
int d0buf_total(long, int, int);
int d0buf_unit(long);
double diskfree();

namespace qmt {
// A blank global: its first two characters are blanks (an empty or one-character text too).
bool isBlank(const std::string& s);
// The engine instance given to d0init, or nullptr.
Code4* engine();
// Why the installation settings could not be read at start-up ("" when they were, or when there
// are none yet); the installation globals they should fill then stay blank.
const std::string& installationProblem();
}  // namespace qmt

// The error-log table in the current folder.
class ERR_LOG1 {
 public:
  int open(Code4& cb);  // 0, or the engine's error code
  int close();
  Data4* data = nullptr;
  Field4* SYS_ID = nullptr;
  Field4* ERR_DAY = nullptr;
  Field4* ERR_TIME = nullptr;
  Field4* PRC_FILE = nullptr;
  Field4* CUR_LINE = nullptr;
  Field4* DBF_NAME = nullptr;
  Field4* NTX_NAME = nullptr;
  Field4* ERR_CODE = nullptr;
  Field4* ERR_STR = nullptr;
  Field4* DESC1 = nullptr;
  Field4* DESC2 = nullptr;
  Field4* DESC3 = nullptr;
  Field4* DEBUG_DIR = nullptr;
  Field4* DEBUG_INFO = nullptr;
};
