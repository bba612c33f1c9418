#include "prn_print.h"

#include <vector>

#include "P0glob.h"
#include "P0msg.h"
#include "platform/term/app.h"
#include "platform/print/dialog.h"
#include "platform/print/job.h"
#include "platform/print/queues.h"

namespace prn {

namespace {

const char* const kProgram = "kvd";  // the profile whose sections hold the queues' settings

std::string tempFolder() { return tmpfile_dir.empty() ? std::string() : tmpfile_dir; }

// What the job of a destination is drawn for, into the choice.
void describe(const prt::Destination& d, PrintChoice& choice) {
  choice.device = d.kind == prt::Destination::Kind::kQueue ? d.queue : std::string();
  choice.file = d.kind == prt::Destination::Kind::kPdfFile ? d.path : std::string();
  choice.family = d.deviceName();
  bool escp = d.kind == prt::Destination::Kind::kQueue && d.settings.format == prt::Format::kEscp;
  choice.driver = escp ? "escp" : "pdf";
  choice.queueDpiY = d.kind == prt::Destination::Kind::kQueue ? d.settings.dpi : 0;
  choice.dpiX = choice.dpiY = escp ? 180 : 360;
}

std::unique_ptr<prt::PageSink> makeJob(const prt::Destination& d, const PrintChoice& choice,
                                       const std::string& docName) {
  prt::JobOptions o;  // the engine hands over only the pages asked for
  o.title = docName;
  o.copies = choice.copies < 1 ? 1 : choice.copies;
  return std::make_unique<prt::PrintJob>(d, o, tempFolder());
}

// The queue of that name with its settings; false when the server does not list it.
bool findQueue(const std::string& name, prt::Destination& d) {
  std::vector<prt::QueueInfo> queues;
  std::string error;
  if (name.empty() || !prt::listQueues(queues, error)) return false;
  for (const prt::QueueInfo& q : queues) {
    if (q.name != name) continue;
    d.kind = prt::Destination::Kind::kQueue;
    d.queue = q.name;
    d.settings = prt::queueSettings(kProgram, q);
    return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<prt::PageSink> openPrintJob(PrintChoice& choice, const std::string& docName, bool dialog) {
  prt::Destination kept;
  bool haveKept = findQueue(choice.device, kept);
  if (!dialog) {  // a printer kept: no dialog
    if (!haveKept) return nullptr;
    describe(kept, choice);
    return makeJob(kept, choice, docName);
  }
  term::App* app = term::App::current();
  if (!app) return nullptr;
  prt::PrintChoice pc;
  if (haveKept) {
    pc.destination = kept;
  } else {
    pc.destination.kind = prt::Destination::Kind::kQueue;  // nothing kept: the default queue
  }
  pc.options.fromPage = choice.fromPage;
  pc.options.toPage = choice.toPage >= 9999 ? 0 : choice.toPage;
  pc.options.copies = choice.copies;
  pc.lockRange = choice.lockRange;
  if (!prt::printDialog(*app, kProgram, pc)) return nullptr;  // cancelled: nothing more
  choice.fromPage = pc.options.fromPage < 1 ? 1 : pc.options.fromPage;
  choice.toPage = pc.options.toPage <= 0 ? 9999 : pc.options.toPage;
  choice.copies = pc.options.copies;
  describe(pc.destination, choice);
  return makeJob(pc.destination, choice, docName);
}

}  // namespace prn
