// Inside the library: ending the process and waiting for a key.
#pragma once

#include "platform/xbase/d4all.h"

namespace qmt {
// Flushes and closes every table of the instance (the one given to d0init when cb is null),
// removes the process's own work files, shows the last words (when given) and ends the process
// with the status.
[[noreturn]] void endProcess(Code4* cb, int status, const char* lastWords = nullptr);
// Waits up to ms milliseconds for a key through the presenter (27 Esc, -1 none); without one it
// only waits.
int waitKey(int ms);
// Shows (non-empty) or clears (empty) the text of a wait in the status line.
void showStatus(const std::string& text);
// Puts a text on the clipboard.
void copyToClipboard(const std::string& text);
// Removes every work file this process made and still has (P0tmpmk).
void removeOwnWorkFiles();
}  // namespace qmt
