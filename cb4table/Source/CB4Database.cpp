// The database connection and the process-wide list of databases.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "cb4table/Source/CB4Tables.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"

namespace cb4 {
namespace {

// Registered databases are held as plain pointers and stay owned by their creators; only defaultDb
// is owned here. The lock guards both members.
struct DatabaseList {
  std::shared_mutex lock;
  std::vector<std::pair<std::string, TCB4Database*>> entries;
  std::unique_ptr<TCB4Database> defaultDb;
};

// A function-local static is built on first use, and the language makes that safe between threads,
// so a database can register itself even while other static objects are still being built.
DatabaseList& list() {
  static DatabaseList l;
  return l;
}

// Text of spaces alone has no first non-space and gives an empty string. For " a b " the bounds
// are 1 and 3, so three characters, "a b", remain.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool isFolder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An absolute path wins over the base and an empty path means the base itself. "/srv" with "data"
// gives "/srv/data", and "/srv/" gives the same because its slash is not doubled.
std::string within(const std::string& base, const std::string& path) {
  if (base.empty() || (!path.empty() && path[0] == '/')) return path;
  if (path.empty()) return base;
  return base + (base.back() == '/' ? "" : "/") + path;
}

}  // namespace

// Test and insertion happen under one exclusive lock, so two threads cannot both enter the same
// name. Names are compared without regard to ASCII case.
void RegisterDatabase(TCB4Database* db, const std::string& name) {
  DatabaseList& l = list();
  std::unique_lock g(l.lock);
  for (auto& e : l.entries)
    if (upperAscii(e.first) == upperAscii(name)) throw EDatabaseError(format("Duplicate database name '%s'", name.c_str()));
  l.entries.emplace_back(name, db);
}

// Looks for the pair of this pointer and its current name, so it must run before name_ changes. A
// database that is not in the list is passed over without error.
void UnregisterDatabase(TCB4Database* db) {
  DatabaseList& l = list();
  std::unique_lock g(l.lock);
  auto it = std::find_if(l.entries.begin(), l.entries.end(), [&](auto& e) {
    return e.second == db && upperAscii(e.first) == upperAscii(db->DatabaseName());
  });
  if (it != l.entries.end()) l.entries.erase(it);
}

// Takes the exclusive lock even for reading, because the first call creates the object. The
// default database starts without a name and is therefore not among the entries FindDatabase
// searches.
TCB4Database* DefaultDatabase() {
  DatabaseList& l = list();
  std::unique_lock g(l.lock);
  if (!l.defaultDb) l.defaultDb = std::make_unique<TCB4Database>();
  return l.defaultDb.get();
}

// Gives null for an unknown name. The lock covers the search alone, so the caller has to make sure
// the database outlives its use of the pointer.
TCB4Database* FindDatabase(const std::string& name) {
  DatabaseList& l = list();
  std::shared_lock g(l.lock);
  for (auto& e : l.entries)
    if (upperAscii(e.first) == upperAscii(name)) return e.second;
  return nullptr;
}

TCB4Database::TCB4Database() {
  if (code4init(&cb_) != 0) throw EDatabaseError("An error occurred while attempting to initialize CodeBase");
  code4errExpr(&cb_, 0);
  cb_.singleOpen = 0;
}

// The order matters: the name goes first so that no lookup finds a half-destroyed database, and
// the datasets are detached while the engine handle they work with still exists.
TCB4Database::~TCB4Database() {
  if (!name_.empty()) UnregisterDatabase(this);
  CloseDataSets();
  code4initUndo(&cb_);
}

// Does nothing when already connected. The flag is set only after every folder has been checked,
// so a failure leaves the database unconnected.
void TCB4Database::Open() {
  if (connected_) return;
  // Dropped first, or a relative path would still be resolved against the folder of the previous
  // server.
  serverFolder_.clear();
  std::string server = param("SERVER NAME");
  // the engine has no server of its own: a server's data folder is a share mounted here
  if (!server.empty() && server != defaultServerName()) {
    // The handler receives one line with the known user name and may change or add lines. Only
    // lines starting exactly with "USER NAME=" (10 characters) or "PASSWORD=" (9) are taken back,
    // and the password is stored as a hash.
    if (LoginPrompt) {
      std::vector<std::string> login{"USER NAME=" + param("USER NAME")};
      Login(login);
      for (auto& line : login)
        if (line.rfind("USER NAME=", 0) == 0) setRawParam("USER NAME", line.substr(10));
        else if (line.rfind("PASSWORD=", 0) == 0) setRawParam("PASSWORD", prof::hashPassword(line.substr(9)));
    }
    if (!isFolder(server))
      throw EDatabaseError(format("Cannot connect to database '%s'\rInvalid database path %s", name_.c_str(), server.c_str()));
    serverFolder_ = server;
  }
  // Needs serverFolder_ to be settled, since tableFolder() joins a relative path to it.
  if (!tablePath_.empty() && !isFolder(tableFolder()))
    throw EDatabaseError(format("Invalid database path %s", tablePath_.c_str()));
  if (!indexPath_.empty() && !isFolder(indexFolder()))
    throw EDatabaseError(format("Invalid database path %s", indexPath_.c_str()));
  connected_ = true;
}

void TCB4Database::Close() {
  CloseDataSets();
  connected_ = false;
}

std::string TCB4Database::tableFolder() const { return within(serverFolder_, tablePath_); }
// An empty result, rather than the server folder, tells TCB4Table::indexFilePath to look beside
// the table instead.
std::string TCB4Database::indexFolder() const {
  return indexPath_.empty() ? std::string() : within(serverFolder_, indexPath_);
}

void TCB4Database::Login(std::vector<std::string>& params) {
  if (OnLogin) OnLogin(*this, params);
}

void TCB4Database::setDatabaseName(const std::string& name) {
  std::string t = trim(name);
  if (t.empty()) throw EDatabaseError(format("Invalid database name '%s'", name.c_str()));
  // A change of case alone skips the registration; the list keeps the old spelling, which lookups
  // still match.
  if (upperAscii(t) != upperAscii(name_)) {
    // a refused name leaves the old one unregistered and the stored name as it was
    if (!name_.empty()) UnregisterDatabase(this);
    RegisterDatabase(this, t);
  }
  name_ = t;
  // Attached datasets hold the database name as their own text, so each is given the new one.
  for (auto it = datasets_.rbegin(); it != datasets_.rend(); ++it) (*it)->dbName_ = t;
}

void TCB4Database::setTablePath(const std::string& path) {
  CheckInactive();
  CloseDataSets();
  tablePath_ = path;
}

void TCB4Database::setIndexPath(const std::string& path) {
  CheckInactive();
  CloseDataSets();
  indexPath_ = path;
}

// Each line is split at its first '=', so "A=b=c" stores "b=c" under A. Lines without '=' are
// skipped, and a repeated name keeps its last value.
void TCB4Database::setParams(const std::vector<std::string>& lines) {
  CheckInactive();
  params_.clear();
  for (const std::string& l : lines) {
    size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    setParam(l.substr(0, eq), l.substr(eq + 1));
  }
}

std::string TCB4Database::param(const std::string& name) const {
  // The '=' belongs to the key, so asking for "USER" does not hit a "USER NAME=" line.
  std::string key = upperAscii(name) + "=";
  for (const std::string& l : params_)
    if (upperAscii(l.substr(0, key.size())) == key) return l.substr(key.size());
  return "";
}

void TCB4Database::setParam(const std::string& name, const std::string& value) {
  CheckInactive();
  // the engine connects to no server, so a password is never needed back: keep only its hash
  setRawParam(name, upperAscii(name) == "PASSWORD" && !value.empty() ? prof::hashPassword(value) : value);
}

void TCB4Database::setRawParam(const std::string& name, const std::string& value) {
  std::string key = upperAscii(name) + "=";
  for (std::string& l : params_)
    if (upperAscii(l.substr(0, key.size())) == key) {
      // The line keeps the spelling of the name it was first stored with; only the value changes.
      l = l.substr(0, key.size()) + value;
      return;
    }
  params_.push_back(name + "=" + value);
}

// The argument -5 asks the engine for the current setting without changing it.
int TCB4Database::LockAttempts() { return code4lockAttempts(&cb_, -5); }
void TCB4Database::setLockAttempts(int attempts) { code4lockAttempts(&cb_, attempts); }
unsigned TCB4Database::LockDelay() { return static_cast<unsigned>(code4lockDelay(&cb_, -5)); }
void TCB4Database::setLockDelay(unsigned hundredths) { code4lockDelay(&cb_, static_cast<int>(hundredths)); }

// An open table counts as activity even when the database itself was never connected.
void TCB4Database::CheckInactive() {
  bool active = connected_;
  for (TCB4DataSet* d : datasets_) active = active || (dynamic_cast<TCB4Table*>(d) && static_cast<TCB4Table*>(d)->Active());
  if (active) throw EDatabaseError("Cannot perform this operation on an open database");
}

void TCB4Database::CloseDataSets() {
  while (!datasets_.empty()) {
    TCB4DataSet* d = datasets_.back();
    d->DetachDatabase();
    // Detaching may already have removed the dataset from the list. Removing it here otherwise
    // guarantees that the loop ends.
    if (!datasets_.empty() && datasets_.back() == d) datasets_.pop_back();
  }
}

// Throws on any code but 0, so callers must sort out results such as r4locked beforehand. The code
// stays readable in lastError_.
void TCB4Database::CheckCodeBaseError(int code, const std::string& message) {
  if (code == 0) return;
  lastError_ = code;
  std::string text = message.empty() ? std::string() : message + "\r";
  throw EDatabaseError(text + format("CodeBase Error: %s (%d)", error4text(&cb_, code), code));
}

// A recognised kind is remembered; 0, an unknown extension, is worked out again at the next call.
// Kind 1 makes the table code use the engine's own calls for the machine-form types.
int TCB4Database::IndexKind() {
  if (indexKind_) return indexKind_;
  std::string ext = upperAscii(code4indexExtension(&cb_) ? code4indexExtension(&cb_) : "");
  indexKind_ = ext == "CDX" ? 1 : ext == "CGP" || ext == "NTX" ? 2 : ext == "MDX" ? 3 : 0;
  return indexKind_;
}

int TCB4Database::lockWaiting(const std::function<int()>& attempt) {
  const int attempts = code4lockAttempts(&cb_, -5);
  const int delay = code4lockDelay(&cb_, -5);
  // With a single attempt the engine returns at once, and the waiting is done here, where a key
  // can end it.
  code4lockAttempts(&cb_, 1);
  int rc = attempt();
  if (rc == r4locked) {
    const LockWaitUi& ui = lockWaitUi();
    const std::string& text = cp::tr("資料鎖定中,等待其他使用者釋放...(按ESC中止)");
    if (ui.status) ui.status(text);
    else std::fprintf(stderr, "%s\n", text.c_str());
    // The first attempt is already made, so 3 attempts mean two more rounds. A setting of 0 or
    // less, unless it is WAIT4EVER, leaves just that first one.
    for (int tried = 1; rc == r4locked && (attempts == WAIT4EVER || tried < std::max(attempts, 1)); ++tried) {
      // The delay is in hundredths of a second: 50 becomes 500 ms, and 0 is raised to 10 ms so the
      // loop does not spin.
      int ms = std::max(delay, 1) * 10;
      int key = ui.key ? ui.key(ms) : (usleep(static_cast<useconds_t>(ms) * 1000), -1);
      if (key == 27) break;  // other keys typed meanwhile are dropped
      rc = attempt();
    }
    if (ui.status) ui.status("");
  }
  code4lockAttempts(&cb_, attempts);
  return rc;
}

}  // namespace cb4
