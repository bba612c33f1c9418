/*
 * Writes, lists and unpacks zip files through libzip, with a handle opened and released inside one
 * call, so nothing is kept between calls. readEntries turns the archive's directory into Entry
 * records in archive order; list hands them on unjudged, while unpack tests them all first and
 * then reads each by the same index. Failures come back as a Result with its text. When unpacking
 * fails midway, the files made so far are unlinked.
 */
#include "archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace arc {
namespace {

// The text belongs to the handle, so it must be copied out before zip_discard frees it.
std::string zipError(zip_t* z) { return z ? zip_strerror(z) : "cannot open the archive"; }

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// On failure there is no handle to ask, so the text is built from the code; a null return means
// error is filled.
zip_t* openArchive(const std::string& path, int flags, std::string& error) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), flags, &code);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    error = path + ": " + zip_error_strerror(&e);
    zip_error_fini(&e);
  }
  return z;
}

// Appends to out, so positions match archive indexes only if out starts empty. On false it holds
// the entries read so far.
bool readEntries(zip_t* z, std::vector<Entry>& out) {
  zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) return false;
    Entry e;
    e.name = st.name ? st.name : "";
    e.size = (st.valid & ZIP_STAT_SIZE) ? (long long)st.size : 0;
    e.folder = !e.name.empty() && e.name.back() == '/';
    zip_uint8_t os = 0;
    zip_uint32_t attr = 0;
    // The Unix mode sits in the upper 16 bits: 0x81A40000 gives 0x81A4, a regular file with 0644.
    // For entries of another system link stays false.
    if (zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &os, &attr) == 0 && os == ZIP_OPSYS_UNIX) {
      mode_t mode = mode_t(attr >> 16);
      e.link = S_ISLNK(mode);
      if (S_ISDIR(mode)) e.folder = true;
    }
    out.push_back(e);
  }
  return true;
}

}  // namespace

bool bareName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Unsigned, so that bytes from 0x80 up do not turn negative and fall under the 0x20 test.
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return false;
  return true;
}

Result write(const std::string& zipPath, const std::vector<Member>& members) {
  Result r;
  zip_t* z = openArchive(zipPath, ZIP_CREATE | ZIP_TRUNCATE, r.error);
  if (!z) return {false, r.error};
  for (const Member& m : members) {
    // The file's contents are read at zip_close, so it must stay in place until then.
    zip_source_t* src = zip_source_file(z, m.path.c_str(), 0, -1);
    zip_int64_t idx = src ? zip_file_add(z, m.name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) : -1;
    if (idx < 0) {
      // A successful add hands the source to the archive; only after a failed one is it ours to
      // free.
      if (src) zip_source_free(src);
      r = {false, m.path + ": " + zipError(z)};
      zip_discard(z);
      return r;
    }
    zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0644) << 16);
  }
  // A failed close leaves the handle open, so it still has to be discarded.
  if (zip_close(z) != 0) {
    r = {false, zipPath + ": " + zipError(z)};
    zip_discard(z);
  }
  return r;
}

Result list(const std::string& zipPath, std::vector<Entry>& out) {
  out.clear();
  Result r;
  zip_t* z = openArchive(zipPath, ZIP_RDONLY, r.error);
  if (!z) return {false, r.error};
  if (!readEntries(z, out)) r = {false, zipPath + ": " + zipError(z)};
  zip_discard(z);
  return r;
}

Result unpack(const std::string& zipPath, const std::string& folder,
              const std::function<bool(const std::string&)>& accept, std::vector<std::string>* written) {
  Result r;
  zip_t* z = openArchive(zipPath, ZIP_RDONLY | ZIP_CHECKCONS, r.error);
  if (!z) return {false, r.error};
  std::vector<Entry> entries;
  if (!readEntries(z, entries)) {
    r = {false, zipPath + ": " + zipError(z)};
    zip_discard(z);
    return r;
  }
  std::set<std::string> seen;
  for (const Entry& e : entries) {
    std::string why;
    // The order counts: "docs/" already fails as a name, and accept sees only names that passed
    // the other tests. "A.DBF" followed by "a.dbf" is a duplicate.
    if (!bareName(e.name)) why = "not a bare file name";
    else if (e.folder) why = "a folder";
    else if (e.link) why = "a link";
    else if (!seen.insert(lower(e.name)).second) why = "a second entry of that name";
    else if (accept && !accept(e.name)) why = "not a file of this kind";
    if (!why.empty()) {
      zip_discard(z);
      return {false, "entry \"" + e.name + "\": " + why};
    }
  }
  std::vector<std::string> made;
  auto fail = [&](const std::string& why) {
    for (const std::string& n : made) ::unlink((folder + "/" + n).c_str());
    zip_discard(z);
    return Result{false, why};
  };
  for (zip_uint64_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i].name;
    std::string path = folder + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail(path + ": cannot be created");
    // Noted only after O_EXCL has created the file, so fail never removes one that was there
    // before.
    made.push_back(name);
    zip_file_t* f = zip_fopen_index(z, i, 0);
    if (!f) {
      ::close(fd);
      return fail(name + ": " + zipError(z));
    }
    char buf[65536];
    zip_int64_t n;
    bool ok = true;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
      // write may take less than asked: after 40000 of 65536 bytes the next turn sends the
      // remaining 25536.
      for (zip_int64_t off = 0; off < n && ok;) {
        ssize_t w = ::write(fd, buf + off, size_t(n - off));
        if (w <= 0) ok = false;
        else off += w;
      }
      if (!ok) break;
    }
    if (n < 0) ok = false;  // a damaged entry (its checksum does not match)
    zip_fclose(f);
    // The call stands left of && so that fsync and close run even when ok is already false.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) return fail(name + ": cannot be unpacked");
  }
  zip_discard(z);
  // Set only on success; after a failure the caller's list is unchanged.
  if (written) *written = made;
  return r;
}

}  // namespace arc
