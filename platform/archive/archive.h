// Zip archives over libzip.
//
// write() makes a new archive of the given files; libzip writes it beside its target and renames
// it over the target when complete, so a failed write leaves the old archive as it was.
// unpack() checks every entry before it writes anything: an entry must have a bare name (see
// bareName), be a plain file (no folder, no link) and be accepted by the caller; two names that
// differ only in case are refused too. Files are created new in the target folder (never over
// an existing file or through a link).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace arc {

struct Result {
  bool ok = true;
  std::string error;  // what failed (an entry name, a file), for the log and the tests
};

struct Member {
  std::string name;  // the name the entry gets in the archive
  std::string path;  // the file it is read from
};

struct Entry {
  std::string name;
  long long size = 0;
  bool folder = false;  // the name ends with "/" or the mode says so
  bool link = false;    // the entry's Unix mode marks a symbolic link
};

// A name of one file: not empty, no "/" or "\", not "." or "..", no drive (":"), no control
// character.
bool bareName(std::string_view name);

// A new archive at zipPath with these members (replacing an archive there only when complete).
Result write(const std::string& zipPath, const std::vector<Member>& members);
Result list(const std::string& zipPath, std::vector<Entry>& out);
// Checks every entry (bareName, a plain file, accept(name)), then writes each into folder.
// Gives the names written in `written`.
Result unpack(const std::string& zipPath, const std::string& folder,
              const std::function<bool(const std::string&)>& accept, std::vector<std::string>* written = nullptr);

}  // namespace arc
