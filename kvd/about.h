// The About box: the build stamp and source name of the module window opened last, the firm
// name, the installation code and the program version, beside the maker's fixed lines.
#pragma once

#include <string>

#include "entries.h"

namespace kvd {

// The nine texts of the box, from the process globals and the program profile.
struct CAboutBox {
  explicit CAboutBox(CWnd* parent);
  std::string buildDate, moduleName, buildTime, firmName, installCode, version, other, web, email;
  CWnd* parent;
};

// Shows the box modally until OK (Enter, Esc or a click).
void showAbout(CWnd* parent);

}  // namespace kvd
