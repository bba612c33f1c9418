#include "kvd_app.h"

#include <string>

#include "P0glob.h"
#include "P0tmpmk.h"
#include "cash/cash_sheet.h"
#include "menus.h"
#include "resources.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"
#include "platform/term/app.h"

#ifndef KVD_VERSION
#define KVD_VERSION "1.00"
#endif

namespace kvd {

const char* programVersion() { return KVD_VERSION; }

void CMenuApp::startUp() {
  // The code page of the installation comes first: every text of the system is converted into it.
  prof::InstallSettings s;
  const bool settings = prof::loadInstallSettings(prof::installSettingsPath("kvd"), s).ok;
  if (settings && s.codePage == cp::kGbk) cp::setActive(cp::kGbk);
  std::string v = programVersion();
  v.erase(v.find_last_not_of(' ') + 1);
  version_no = v.substr(0, 5);
  d0init(code);
  // A clerk's save makes dozens of changes: synced one by one they take seconds on most disks.
  // A process that dies loses nothing either way; the installation settings choose the sync.
  code.journalSync = settings && s.journalSync ? 1 : 0;
  prc_init1(".\\kvd", __LINE__);
  registerResources();
  // The receipts and payments open the slips they list, once the slip modules are there.
  kvd1::setSlipEntry("2A", OUT_MAST);
  kvd1::setSlipEntry("1B", OBK_MAST);
  kvd1::setSlipEntry("1A", INP_MAST);
  kvd1::setSlipEntry("2B", IBK_MAST);
}

void CMenuApp::cleanUp() {
  ch_dir(tmpfile_dir.c_str());
  if (expr) {
    expr4free(expr);
    expr = nullptr;
  }
  code4initUndo(&code);
  ch_dir(default_dir.c_str());
}

bool CMenuApp::InitInstance() {
  startUp();
  {
    term::App app(terminal);
    runMain(&code, nullptr);
  }
  cleanUp();
  return false;
}

}  // namespace kvd
