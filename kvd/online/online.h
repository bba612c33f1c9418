// The backup and the online services of the main menu.
//
// Each entry runs on the user-interface thread with the main menu as the parent of its boxes,
// starts and ends in the data folder (default_dir) with every table of the engine instance
// closed, and shows its own messages. Hosts, ports, the FTP account and the updater's checksum
// are the installation's (kvd0/net/net_settings.h).
#pragma once

#include "platform/xbase/d4all.h"

namespace term {
class Window;
}
using CWnd = term::Window;

// Main-menu item 431: every table of the data folder into "DBF.ZIP" in the backup folder
// (SYS_MAST "01" BAK_PATH; blank: the user's home folder).
void OnBackup(Code4* code, CWnd* menu);

// Command 346: the list of the eight services, shown again after each one but 2 and 5.
// Gives 1 when the updater was started: the main menu's loop must then end (with its modal
// result, without the closing question); 0 otherwise.
int OnOnline(Code4* code, CWnd* menu);

// The services, by the number of their answer in the list.
void getFtpSite(Code4* code, CWnd* menu);  // 0 fetch the FTP site note "ftpsite.txt"
void sndLocIp(Code4* code, CWnd* menu);    // 1 send the workstation's address
void runRemote(Code4* code, CWnd* menu);   // 2 start the configured remote-maintenance program
void chkNewVer(Code4* code, CWnd* menu);   // 3 compare the server's "new.ver" with version_no
void getNewVer(Code4* code, CWnd* menu);   // 4 download the updater "kvd_upd.exe"
int runSetup(Code4* code, CWnd* menu);     // 5 start the updater when its checksum matches: 1 started
void sndData(Code4* code, CWnd* menu);     // 6 pack the tables and send the package
void getData(Code4* code, CWnd* menu);     // 7 fetch the package back and restore it

// Whether this workstation can open every table of the data folder exclusively: 0, or -1 after
// the message "開檔測試失敗". When it passed, the work files ("#" names) no process holds are
// removed.
int tesExcl(Code4* code, CWnd* menu);
