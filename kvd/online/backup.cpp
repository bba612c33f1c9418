// The backup of the data folder (main-menu item 431).
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "P0glob.h"
#include "P0msg.h"
#include "P0tmpmk.h"
#include "online_util.h"
#include "platform/archive/archive.h"

using namespace online;

namespace {
// An unset or empty HOME falls back to the user's entry in the password database, and then to the
// root folder.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "/";
}
}  // namespace

void OnBackup(Code4* code, CWnd*) {
  std::string folder, isRo;
  // Also closes every table, so the files are not open in this engine instance when they are
  // packed.
  readSys(code, folder, isRo);
  if (folder.empty()) folder = homeFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string archive = folder + "/DBF.ZIP";
  say(1, tr("備份路徑為：") + archive);
  if (!yn_msg((tr("是否確定進行本作業?\n(") + folder + ")").c_str())) return;
  std::vector<arc::Member> members;
  for (const std::string& name : tableFiles(default_dir)) members.push_back({name, dataPath(name)});
  // An empty list is turned into a failed result, so no archive is written and the failure message
  // follows.
  arc::Result r = members.empty() ? arc::Result{false, "no tables"} : arc::write(archive, members);
  ch_dir(default_dir.c_str());
  say(0, r.ok ? tr("作業完成!") : tr("備份失敗,作業中止!"));
}
