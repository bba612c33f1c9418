// Printer queues through libcups. Every call opens its own connection with a bounded time-out,
// so a server that does not answer gives an error instead of a hang.
#include "platform/print/queues.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace prt {

namespace {

// Milliseconds allowed for making the connection.
constexpr int kConnectMs = 5000;

// Lets unique_ptr close the connection on every return path; it is not called for a null pointer.
struct HttpClose {
  void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

// Gives an empty pointer and fills error when no connection is made; callers test the pointer.
Http connect(std::string& error) {
  http_t* h = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           kConnectMs, nullptr);
  if (!h) error = std::string("the print server ") + cupsServer() + " does not answer";
  return Http(h);
}

// A missing option comes back as an empty string, so callers cannot tell it from an empty one.
std::string option(const cups_dest_t& d, const char* name) {
  const char* v = cupsGetOption(name, d.num_options, d.options);
  return v ? v : "";
}

// Profile section of a queue: "office" gives "printer.office". Reading and saving both go through
// here, so they agree on the name.
std::string section(std::string_view queue) { return "printer." + std::string(queue); }

}  // namespace

// A null name puts libcups back on its default server. connect() asks for the current server each
// time, so the change applies from the next call on.
void setServer(const std::string& server) {
  cupsSetServer(server.empty() ? nullptr : server.c_str());
}

bool listQueues(std::vector<QueueInfo>& out, std::string& error) {
  out.clear();
  Http http = connect(error);
  if (!http) return false;
  cups_dest_t* dests = nullptr;
  int n = cupsGetDests2(http.get(), &dests);
  // A count of 0 is ambiguous, so the last status decides: "not found" means the server has no
  // queues and gives an empty list with success, other errors fail.
  if (n == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING &&
      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    error = cupsLastErrorString();
    return false;
  }
  for (int i = 0; i < n; ++i) {
    const cups_dest_t& d = dests[i];
    // An instance is a saved set of options for a queue that exists anyway, so skipping it avoids
    // a second entry under the same name.
    if (d.instance) continue;
    QueueInfo q;
    q.name = d.name;
    q.info = option(d, "printer-info");
    q.makeModel = option(d, "printer-make-and-model");
    q.isDefault = d.is_default != 0;
    q.raw = q.makeModel == "Local Raw Printer" || q.makeModel.empty();
    // In IPP a printer-state of 5 is stopped; 3 is idle and 4 is processing.
    q.stopped = option(d, "printer-state") == "5";
    out.push_back(std::move(q));
  }
  cupsFreeDests(n, dests);
  // Moves the default queue to the front; the stable sort leaves the others in the order CUPS
  // gave.
  std::stable_sort(out.begin(), out.end(),
                   [](const QueueInfo& a, const QueueInfo& b) { return a.isDefault > b.isDefault; });
  return true;
}

// Stored settings win, and what is not stored is derived from the queue. The format is settled
// before the resolution because the default dpi depends on it: 180 for ESC/P, 360 for PDF.
QueueSettings queueSettings(std::string_view program, const QueueInfo& queue) {
  QueueSettings s;
  std::string sec = section(queue.name);
  s.family = prof::profileString(program, sec, "family", queue.makeModel);
  std::string f = prof::profileString(program, sec, "format", queue.raw ? "escp" : "pdf");
  // Any other stored word, a misspelt one included, counts as PDF.
  s.format = (f == "escp" || f == "ESCP") ? Format::kEscp : Format::kPdf;
  s.dpi = prof::profileInt(program, sec, "dpi", s.format == Format::kEscp ? 180 : 360);
  if (s.dpi <= 0) s.dpi = s.format == Format::kEscp ? 180 : 360;
  return s;
}

// Writes the keys one after another and stops at the first failure, so the keys before it are
// already stored.
prof::IoResult saveQueueSettings(std::string_view program, std::string_view queue,
                                 const QueueSettings& settings) {
  std::string sec = section(queue);
  prof::IoResult r = prof::writeProfileString(program, sec, "family", settings.family);
  if (!r.ok) return r;
  r = prof::writeProfileString(program, sec, "format",
                               settings.format == Format::kEscp ? "escp" : "pdf");
  if (!r.ok) return r;
  return prof::writeProfileString(program, sec, "dpi", std::to_string(settings.dpi));
}

// A case-sensitive prefix test: "Laser 200" is of family "Laser". An empty family would be a
// prefix of every name, so it is ruled out first.
bool familyIs(std::string_view deviceName, std::string_view family) {
  return !family.empty() && deviceName.substr(0, family.size()) == family;
}

// Returns the job number, which jobState() and cancelJob() take, or 0 with error filled.
int submitFile(const std::string& queue, const std::string& path, Format format,
               const JobOptions& options, std::string& error) {
  Http http = connect(error);
  if (!http) return 0;
  cups_option_t* opts = nullptr;
  int nOpts = 0;
  // A count of 0 or less is sent as 1. cupsAddOption may move the array, so the count and the
  // pointer are both carried from call to call.
  nOpts = cupsAddOption("copies", std::to_string(std::max(1, options.copies)).c_str(), nOpts,
                        &opts);
  if (format == Format::kEscp) {
    // Printer codes must reach the device unchanged; raw keeps CUPS from filtering them.
    nOpts = cupsAddOption("raw", "true", nOpts, &opts);
  } else {
    nOpts = cupsAddOption("document-format", "application/pdf", nOpts, &opts);
  }
  std::string title = options.title.empty() ? "report" : options.title;
  int id = cupsPrintFile2(http.get(), queue.c_str(), path.c_str(), title.c_str(), nOpts, opts);
  cupsFreeOptions(nOpts, opts);
  if (id <= 0) {
    error = cupsLastErrorString();
    if (error.empty()) error = "the print server refused the job";
    return 0;
  }
  return id;
}

// Searches the queue's job list for the number. Finished jobs are asked for too, since otherwise a
// completed job would look unknown. No connection, a failed request or an unlisted job all give
// kUnknown.
JobState jobState(const std::string& queue, int jobId) {
  std::string error;
  Http http = connect(error);
  if (!http) return JobState::kUnknown;
  cups_job_t* jobs = nullptr;
  int n = cupsGetJobs2(http.get(), &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  JobState s = JobState::kUnknown;
  for (int i = 0; i < n; ++i) {
    if (jobs[i].id != jobId) continue;
    switch (jobs[i].state) {
      case IPP_JSTATE_PENDING: s = JobState::kPending; break;
      case IPP_JSTATE_HELD: s = JobState::kHeld; break;
      case IPP_JSTATE_PROCESSING: s = JobState::kProcessing; break;
      case IPP_JSTATE_STOPPED: s = JobState::kStopped; break;
      case IPP_JSTATE_CANCELED: s = JobState::kCanceled; break;
      case IPP_JSTATE_ABORTED: s = JobState::kAborted; break;
      case IPP_JSTATE_COMPLETED: s = JobState::kCompleted; break;
    }
  }
  cupsFreeJobs(n, jobs);
  return s;
}

// Held and stopped jobs are not done, as they can still resume; kUnknown is not done either.
bool jobDone(JobState s) {
  return s == JobState::kCanceled || s == JobState::kAborted || s == JobState::kCompleted;
}

// True means the job will print nothing further, which includes a job that had already completed.
bool cancelJob(const std::string& queue, int jobId, std::string& error) {
  Http http = connect(error);
  if (!http) return false;
  ipp_status_t st = cupsCancelJob2(http.get(), queue.c_str(), jobId, 0);
  if (st > IPP_STATUS_OK_CONFLICTING) {
    // A job that already ended cannot be stopped any more, and that is no failure.
    JobState s = jobState(queue, jobId);
    if (jobDone(s)) return true;
    error = cupsLastErrorString();
    return false;
  }
  return true;
}

}  // namespace prt
