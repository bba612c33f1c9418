// The clipboard: a file in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache) that every
// program of the system shares, and the terminal's own clipboard through the OSC 52 sequence
// (which reaches the desktop even over SSH). The file holds UTF-8; the functions take and give
// code-page texts.
#pragma once

#include <string>
#include <string_view>

namespace term::clipboard {

std::string file();
bool put(std::string_view cpText);  // false when the file cannot be written
std::string get();                  // "" when there is none

}  // namespace term::clipboard
