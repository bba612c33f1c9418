/*
 * Runs one HTTP or FTP operation at a time on a reused libcurl easy handle, driven through a multi
 * handle so the calling thread regains control between rounds. An operation clears the cancel
 * flag, fills a Run, has prepare() reset and set up the handle, adds its own options (earlier ones
 * would be lost in the reset) and lets perform() turn the outcome into a Result. The callbacks
 * reach the Run by pointer, so it must outlive perform().
 */
#include "transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace inet {
namespace {

// curl_global_init has to come before the other libcurl calls; call_once also covers Clients
// constructed on different threads.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* easy(void* p) { return static_cast<CURL*>(p); }

// Folds libcurl's codes into the few cases callers tell apart. A code not listed, such as
// CURLE_QUOTE_ERROR for a refused FTP command, comes out as failed.
Status statusOf(CURLcode rc) {
  switch (rc) {
    case CURLE_OK: return Status::ok;
    case CURLE_OPERATION_TIMEDOUT: return Status::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return Status::cannotConnect;
    case CURLE_LOGIN_DENIED: return Status::loginRefused;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE: return Status::notFound;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return Status::tlsFailed;
    // A short count from onWrite makes libcurl end with CURLE_WRITE_ERROR, so a full disk arrives
    // here.
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR: return Status::localFile;
    case CURLE_ABORTED_BY_CALLBACK: return Status::cancelled;
    default: return Status::failed;
  }
}

}  // namespace

// What one operation collects while it runs.
struct Client::Run {
  std::string* body = nullptr;
  size_t maxLen = 0;
  FILE* out = nullptr;
  FILE* in = nullptr;
  std::string reply;
  long long done = 0, total = 0;
  bool http = false;
  curl_slist* commands = nullptr;

  static size_t onWrite(char* p, size_t size, size_t n, void* self) {
    Run& r = *static_cast<Run*>(self);
    size_t len = size * n;
    if (r.out) return std::fwrite(p, 1, len, r.out);
    // With maxLen 100 and 90 bytes held, a chunk of 50 adds 10; later chunks add nothing.
    if (r.body && r.body->size() < r.maxLen) r.body->append(p, std::min(len, r.maxLen - r.body->size()));
    return len;  // the rest of a long answer is read and dropped
  }
  static size_t onHeader(char* p, size_t size, size_t n, void* self) {
    Run& r = *static_cast<Run*>(self);
    std::string line(p, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // FTP replies come through the header callback line by line, so the last non-empty one stays;
    // HTTP headers are ignored.
    if (!r.http && !line.empty()) r.reply = line;
    return size * n;
  }
  static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    Run& r = *static_cast<Run*>(self);
    r.done = dlNow + ulNow;
    // A total set beforehand by ftpGet or ftpPut wins over libcurl's figure, which is 0 until
    // known.
    if (r.total == 0) r.total = dlTotal + ulTotal;
    return 0;
  }
};

Client::Client() {
  globalInit();
  curl_ = curl_easy_init();
  multi_ = curl_multi_init();
}

Client::~Client() {
  if (curl_) curl_easy_cleanup(easy(curl_));
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::string escapeSegment(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 0x7F. Byte 0xA4 becomes "%A4"
  // and a blank "%20"; "/" is escaped too, so the text stays one segment.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string Client::ftpUrl(const Server& s, const std::string& dir, const std::string& name) const {
  std::string url = "ftp://" + s.host;
  if (s.port) url += ":" + std::to_string(s.port);
  url += "/";
  if (!dir.empty()) url += escapeSegment(dir) + "/";
  return url + escapeSegment(name);
}

void Client::prepare(const Server& s, const std::string& url, Run& run) {
  CURL* e = easy(curl_);
  curl_easy_reset(e);  // keeps the live connections
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "pvoSession");
  long t = s.timeoutS > 0 ? s.timeoutS : 10;
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, t);
  curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, t);
  // Less than 1 byte a second for t seconds ends the transfer as timed out; a slow one that keeps
  // moving has no overall limit.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Run::onWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &run);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Run::onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &run);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Run::onProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &run);
  if (!s.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, s.caFile.c_str());
  if (run.http) {
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  } else {
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(e, CURLOPT_USERNAME, s.user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, s.password.c_str());
    // CURLUSESSL_ALL demands TLS for control and data connections alike and fails the operation
    // rather than going on in plain text.
    curl_easy_setopt(e, CURLOPT_USE_SSL, s.tls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
    curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
  }
}

Result Client::perform(Run& run) {
  CURL* e = easy(curl_);
  CURLM* m = static_cast<CURLM*>(multi_);
  Result r;
  if (!e || !m) {
    r.status = Status::failed;
    r.detail = "libcurl could not be started";
    return r;
  }
  auto start = std::chrono::steady_clock::now();
  curl_multi_add_handle(m, e);
  int running = 1;
  bool cancelled = false;
  CURLcode rc = CURLE_OK;
  bool finished = false;
  // A round moves what is ready, looks for the completion message, then waits up to 50 ms for
  // activity. An operation that ends in the first round never reaches the Tick.
  while (!finished) {
    curl_multi_perform(m, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
        rc = msg->data.result;
        finished = true;
      }
    }
    if (finished || !running) break;
    curl_multi_poll(m, nullptr, 0, 50, nullptr);
    Progress p;
    p.elapsedMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    p.done = run.done;
    p.total = run.total;
    if (cancel_ || (tick_ && !tick_(p))) {
      cancelled = true;
      break;
    }
  }
  // No transfer is running, yet no completion message came: report a failure instead of keeping
  // CURLE_OK.
  if (!finished && !cancelled) rc = CURLE_FAILED_INIT;
  // The easy handle must leave the multi handle before the next operation adds it again. The
  // command list is freed only after that, because libcurl keeps a pointer to it, not a copy.
  curl_multi_remove_handle(m, e);
  if (run.commands) curl_slist_free_all(run.commands);
  run.commands = nullptr;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.code);
  r.reply = run.reply;
  // After a cancel rc is still CURLE_OK, so this has to come before statusOf().
  if (cancelled) {
    r.status = Status::cancelled;
    r.detail = "cancelled";
    return r;
  }
  r.status = statusOf(rc);
  r.detail = rc == CURLE_OK ? "" : curl_easy_strerror(rc);
  // To libcurl a 404 answer is a completed transfer, so the HTTP status is checked here; the body
  // then holds the server's error page.
  if (r.ok() && run.http && r.code >= 400) {
    r.status = Status::httpError;
    r.detail = "HTTP status " + std::to_string(r.code);
  }
  return r;
}

Result Client::httpGet(const Server& s, const std::string& path, std::string& body, size_t maxLen) {
  cancel_ = false;
  body.clear();
  Run run;
  run.http = true;
  run.body = &body;
  run.maxLen = maxLen;
  std::string url = "http://" + s.host + (s.port ? ":" + std::to_string(s.port) : "") + (path.empty() || path[0] != '/' ? "/" : "") + path;
  prepare(s, url, run);
  return perform(run);
}

Result Client::httpConnect(const Server& s) {
  cancel_ = false;
  Run run;
  run.http = true;
  prepare(s, "http://" + s.host + (s.port ? ":" + std::to_string(s.port) : "") + "/", run);
  curl_easy_setopt(easy(curl_), CURLOPT_CONNECT_ONLY, 1L);
  Result r = perform(run);
  curl_easy_setopt(easy(curl_), CURLOPT_CONNECT_ONLY, 0L);
  return r;
}

Result Client::ftpLogin(const Server& s) { return ftpCheckDir(s, ""); }

Result Client::ftpCheckDir(const Server& s, const std::string& dir) {
  cancel_ = false;
  Run run;
  prepare(s, ftpUrl(s, dir, ""), run);
  // With NOBODY and a folder URL libcurl enters the folder but fetches no listing.
  curl_easy_setopt(easy(curl_), CURLOPT_NOBODY, 1L);
  return perform(run);
}

Result Client::ftpSize(const Server& s, const std::string& dir, const std::string& name, long long& size) {
  cancel_ = false;
  size = 0;
  Run run;
  prepare(s, ftpUrl(s, dir, name), run);
  curl_easy_setopt(easy(curl_), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(easy(curl_), CURLOPT_FILETIME, 1L);
  Result r = perform(run);
  curl_off_t len = -1;
  curl_easy_getinfo(easy(curl_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
  if (r.ok() && len < 0) {
    r.status = Status::notFound;
    r.detail = "no size of " + name;
  }
  if (r.ok()) size = len;
  return r;
}

Result Client::ftpGet(const Server& s, const std::string& dir, const std::string& name, const std::string& localPath,
                      long long expected) {
  cancel_ = false;
  Result r;
  // The temporary file lies in the same folder, so the rename stays within one file system and
  // replaces localPath in one step; until then an existing localPath is untouched.
  std::string temp = localPath + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd >= 0) {  // the mode a plain create would give, not mkstemp's 0600
    // The umask can only be read by setting it, so the second call puts it back. A mask of 022
    // gives mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!out) {
    if (fd >= 0) ::close(fd);
    r.status = Status::localFile;
    r.detail = "cannot write " + localPath;
    return r;
  }
  Run run;
  run.out = out;
  run.total = expected;
  prepare(s, ftpUrl(s, dir, name), run);
  r = perform(run);
  // The data must be on disk before the rename, or a crash could leave localPath with its new name
  // but incomplete content.
  bool written = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
  written = std::fclose(out) == 0 && written;
  if (r.ok() && !written) {
    r.status = Status::localFile;
    r.detail = "cannot write " + localPath;
  }
  if (r.ok()) {
    if (std::rename(temp.c_str(), localPath.c_str()) != 0) {
      r.status = Status::localFile;
      r.detail = "cannot replace " + localPath;
    }
  }
  if (!r.ok()) ::unlink(temp.c_str());
  return r;
}

Result Client::ftpPut(const Server& s, const std::string& dir, const std::string& localPath, const std::string& name) {
  cancel_ = false;
  Result r;
  FILE* in = std::fopen(localPath.c_str(), "rb");
  struct stat st;
  if (!in || fstat(fileno(in), &st) != 0) {
    if (in) std::fclose(in);
    r.status = Status::localFile;
    r.detail = "cannot read " + localPath;
    return r;
  }
  Run run;
  run.in = in;
  run.total = st.st_size;
  prepare(s, ftpUrl(s, dir, name), run);
  CURL* e = easy(curl_);
  curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
  // No read callback is set, so libcurl reads from this FILE* with its default, fread.
  curl_easy_setopt(e, CURLOPT_READDATA, in);
  curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(st.st_size));
  r = perform(run);
  std::fclose(in);
  return r;
}

Result Client::ftpCommands(const Server& s, const std::string& dir, const std::vector<std::string>& commands) {
  cancel_ = false;
  Run run;
  for (const std::string& c : commands) run.commands = curl_slist_append(run.commands, c.c_str());
  prepare(s, ftpUrl(s, dir, ""), run);
  curl_easy_setopt(easy(curl_), CURLOPT_NOBODY, 1L);
  // POSTQUOTE commands run after dir has been entered, so plain names are relative to it; the
  // first refused command ends the run, leaving the earlier ones done.
  curl_easy_setopt(easy(curl_), CURLOPT_POSTQUOTE, run.commands);
  return perform(run);
}

}  // namespace inet
