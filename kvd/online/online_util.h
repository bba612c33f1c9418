// What the backup and the services share (inside kvd/online only).
#pragma once

#include <string>
#include <vector>

#include "online.h"

namespace online {

// The texts of the message boxes are code-page texts; these take UTF-8 literals.
std::string tr(const char* utf8);
void say(int level, const std::string& a, const std::string& b = {}, const std::string& c = {});

std::string rtrim(std::string s);
std::string packageName();        // the first 10 characters of the code + ".ZIP" ("" when unusable)
std::string dataPath(const std::string& name);  // default_dir + "/" + name

// The connection test; false after "請先連上Internet再試!﹝尚未連線﹞".
bool connectionCheck();
// The vendor server of the installation code into host; false after showing why there is none.
bool serverOfCode(std::string& host);
// packageName(), or "" after "未設定安裝代號,作業中止!".
std::string packageOrSay();

std::string lower(std::string s);
bool hasTail(const std::string& name, const char* lowerTail);  // "x.DBF" has ".dbf"

// SYS_MAST "01": BAK_PATH and IS_RO (blank when the table cannot be read; "開檔錯誤1!" or
// "開檔錯誤2!" then shown, and the answer is false). Leaves every table closed, the data folder
// current.
bool readSys(Code4* code, std::string& bakPath, std::string& isRo);

// The table and memo files of the folder ("*.dbf", "*.fpt" in any case, no "#" work files,
// plain files only), sorted.
std::vector<std::string> tableFiles(const std::string& folder);
// The name of a file in the folder that matches name in any letter case, "" when none.
std::string findCi(const std::string& folder, const std::string& name);

// Starts a program without waiting for it and without a shell; false when it could not be
// started. fd >= 0: the program is that open file (its checksum was taken from it).
bool startDetached(const std::vector<std::string>& argv, int fd = -1);

// The installation's FTP account on a host.
struct FtpAccount {
  std::string user, password;
  int port;
};
FtpAccount ftpAccount();

}  // namespace online
