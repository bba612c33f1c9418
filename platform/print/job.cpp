// Print jobs: render into the job's own file, then submit it or give it its name.
#include "platform/print/job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/print/escp.h"
#include "platform/print/output.h"
#include "platform/print/pdf.h"

namespace prt {


// Renders pages into a temporary file and, at finish, either renames it to the PDF's name or
// submits it to the queue. The constructor reports failure through error_ and leaves renderer_
// empty, which put and finish check. After that a job ends as finished_ or cancelled_, and both
// refuse further pages. Except after the final rename, dropFile is what closes and removes the
// temporary file, on failure, on cancel and after submission.
PrintJob::PrintJob(Destination destination, JobOptions options, std::string tempDir)
    : dest_(std::move(destination)), options_(std::move(options)) {
  if (options_.copies < 1) options_.copies = 1;
  if (options_.fromPage < 1) options_.fromPage = 1;
  if (options_.toPage > 0 && options_.toPage < options_.fromPage) options_.toPage = options_.fromPage;
  std::string templ;
  if (dest_.kind == Destination::Kind::kPdfFile) {
    if (dest_.path.empty()) {
      error_ = "no file name for the PDF";
      return;
    }
    templ = dest_.path + ".XXXXXX";  // beside the file, so the rename stays on one file system
  } else {
    if (tempDir.empty()) {
      const char* t = std::getenv("TMPDIR");
      tempDir = t && *t ? t : "/tmp";
    }
    templ = tempDir + "/tbprint-XXXXXX";
  }
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  // mkostemp writes the real name over the X's, hence the writable, zero-terminated copy. file_ is
  // set only on success, so dropFile cannot unlink a name this job did not create.
  fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = "cannot make the print file " + templ + ": " + std::strerror(errno);
    return;
  }
  file_ = buf.data();
  if (dest_.kind == Destination::Kind::kQueue && dest_.settings.format == Format::kEscp) {
    renderer_ = std::make_unique<EscpWriter>(fdWriter(fd_));
  } else {
    PdfOptions po;
    po.title = options_.title;
    renderer_ = std::make_unique<PdfWriter>(fdWriter(fd_), po);
  }
}

PrintJob::~PrintJob() {
  if (!finished_ && !cancelled_) cancel();
  dropFile();
}

// Resets both members, so a repeated call, such as the destructor's after cancel, does nothing.
void PrintJob::dropFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!file_.empty()) ::unlink(file_.c_str());
  file_.clear();
}

bool PrintJob::put(const Page& page) {
  if (cancelled_ || finished_) {
    if (error_.empty()) error_ = cancelled_ ? "the print job was stopped" : "the print job is complete";
    return false;
  }
  if (!error_.empty() || !renderer_) return false;
  // A skipped page is a success, so the caller goes on; it is not counted in pages_.
  if (page.number < options_.fromPage || (options_.toPage > 0 && page.number > options_.toPage))
    return true;
  if (!renderer_->put(page)) {
    error_ = renderer_->error();
    cancelled_ = true;
    dropFile();
    return false;
  }
  ++pages_;
  return true;
}

bool PrintJob::finish() {
  if (cancelled_ || finished_ || !error_.empty() || !renderer_) {
    if (error_.empty()) error_ = cancelled_ ? "the print job was stopped" : "the print job is complete";
    return false;
  }
  bool ok = renderer_->finish();
  if (!ok) error_ = renderer_->error();
  if (ok && dest_.kind == Destination::Kind::kQueue && dest_.settings.format == Format::kEscp &&
      options_.copies > 1) {
    ok = repeatCopies();
    options_.copies = 1;  // the copies are in the file: a raw queue would not make them
  }
  // fsync gives EINVAL for files that cannot be synced, which is no write error. The sync comes
  // before the rename, so the PDF's name does not appear ahead of its data.
  if (ok && ::fsync(fd_) != 0 && errno != EINVAL) {
    error_ = std::string("cannot write the print file: ") + std::strerror(errno);
    ok = false;
  }
  // The close runs even after an earlier failure, but its error is recorded only if nothing failed
  // before.
  if (::close(fd_) != 0 && ok) {
    error_ = std::string("cannot write the print file: ") + std::strerror(errno);
    ok = false;
  }
  fd_ = -1;
  if (!ok) {
    dropFile();
    cancelled_ = true;
    return false;
  }
  // mkostemp makes the file private to its owner, so the mode is widened to 0644 less the umask:
  // 027 gives 0640. The umask can only be read by setting it, hence the set and restore.
  if (dest_.kind == Destination::Kind::kPdfFile) {
    ::chmod(file_.c_str(), 0644 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
    if (::rename(file_.c_str(), dest_.path.c_str()) != 0) {
      error_ = "cannot name the PDF " + dest_.path + ": " + std::strerror(errno);
      dropFile();
      cancelled_ = true;
      return false;
    }
    file_.clear();
    finished_ = true;
    return true;
  }
  jobId_ = submitFile(dest_.queue, file_, dest_.settings.format, options_, error_);
  dropFile();  // the server holds its own copy now
  if (jobId_ == 0) {
    cancelled_ = true;
    return false;
  }
  finished_ = true;
  return true;
}

bool PrintJob::repeatCopies() {
  // The size is taken before anything is appended, so each pass reads the original document only.
  // pread leaves the file offset at the end, where the writes go: 1000 bytes with 3 copies become
  // 3000.
  off_t size = ::lseek(fd_, 0, SEEK_END);
  std::vector<char> buf(1 << 16);
  for (int c = 1; c < options_.copies; ++c) {
    for (off_t at = 0; at < size;) {
      ssize_t n = ::pread(fd_, buf.data(), std::min<off_t>(size - at, off_t(buf.size())), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || !fdWriter(fd_)(buf.data(), static_cast<std::size_t>(n))) {
        error_ = std::string("cannot write the print file: ") + std::strerror(errno);
        return false;
      }
      at += n;
    }
  }
  return true;
}

bool PrintJob::cancel() {
  if (cancelled_) return true;
  cancelled_ = true;
  if (!finished_) {
    // The renderer goes first, as it writes through the descriptor that dropFile closes.
    renderer_.reset();
    dropFile();
    return true;
  }
  // A finished PDF has no job id; its file stays in place.
  if (jobId_ == 0) return true;
  std::string err;
  if (!cancelJob(dest_.queue, jobId_, err)) {
    error_ = err;
    return false;
  }
  return true;
}

}  // namespace prt
