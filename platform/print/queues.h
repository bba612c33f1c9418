// Printer queues through CUPS: the list of queues, the settings the program keeps for each queue
// (in its profile), jobs submitted, watched and cancelled.
//
// A queue's settings (profile section "printer.<queue>"):
//   family  the printer's device name as the slip layouts test it ("EPSON", "NEC" …); by default
//           the queue's make and model as CUPS reports it
//   format  "pdf" or "escp": what the program sends; by default escp for a raw queue (one CUPS
//           passes on unchanged), else pdf
//   dpi     the resolution of the printer's settings (the paper rule: odd sizes become A4 above
//           180 dpi); by default 180 for escp, 360 for pdf
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/profile.h"

namespace prt {

// The CUPS server: a host[:port] or the path of a local socket; "" the user's default.
void setServer(const std::string& server);

struct QueueInfo {
  std::string name;
  std::string info;       // the queue's description
  std::string makeModel;  // make and model of its driver; "Local Raw Printer" for a raw queue
  bool isDefault = false;
  bool raw = false;       // documents go to the device unchanged
  bool stopped = false;
};

// The queues of the server, the default first; false with the reason when the server does not
// answer (an empty list is no error).
bool listQueues(std::vector<QueueInfo>& out, std::string& error);

enum class Format { kPdf, kEscp };

struct QueueSettings {
  std::string family;
  Format format = Format::kPdf;
  int dpi = 360;
};

QueueSettings queueSettings(std::string_view program, const QueueInfo& queue);
prof::IoResult saveQueueSettings(std::string_view program, std::string_view queue,
                                 const QueueSettings& settings);

// Whether a device name begins with a printer family ("EPSON", "NEC"): the slip layouts' test.
bool familyIs(std::string_view deviceName, std::string_view family);

struct JobOptions {
  std::string title;  // the job's name
  int copies = 1;     // at least 1
  int fromPage = 1;   // page range, from 1; toPage 0: to the last page
  int toPage = 0;
};

// Submits a finished file (a PDF, or printer codes sent raw) to a queue: the CUPS job number,
// or 0 with the reason. The file's pages are printed as they are (copies times): a page range
// is applied when the file is made (PrintJob).
int submitFile(const std::string& queue, const std::string& path, Format format,
               const JobOptions& options, std::string& error);

enum class JobState { kUnknown, kPending, kHeld, kProcessing, kStopped, kCanceled, kAborted,
                      kCompleted };
JobState jobState(const std::string& queue, int jobId);
bool jobDone(JobState s);  // canceled, aborted or completed
// Stops a job (the print-abort box); false with the reason when CUPS refuses.
bool cancelJob(const std::string& queue, int jobId, std::string& error);

}  // namespace prt
