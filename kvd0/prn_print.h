// The print dialog of a report or slip and the job it opens: the platform's dialog lists the
// CUPS queues and "PDF file", with the page range and copies; the choice becomes a page sink
// (a CUPS job in the queue's format, or a PDF file).
#pragma once

#include <memory>
#include <string>

#include "platform/print/page.h"

// What the print dialog chose: the device, the pages and the job's resolution.
struct PrintChoice {
  std::string device;  // queue name, or "" for a PDF file
  std::string file;    // the PDF file, when no queue
  std::string driver;  // what the queue is sent: "pdf" or "escp"
  std::string family;  // the queue's printer family, the device name the slips test
  int fromPage = 1, toPage = 9999, copies = 1;
  bool lockRange = false;      // the range and copies stand fixed (the page on view)
  int dpiX = 360, dpiY = 360;  // of the pages drawn for the device
  int queueDpiY = 0;           // the queue's own vertical resolution (0: none known)
};

namespace prn {

// Shows the print dialog preset with choice (pages from … to; device the printer kept) and
// opens the job; null when cancelled or when the job cannot be opened (a message said why).
// dialog false: no dialog, the job opens on the queue choice.device (a printer kept).
std::unique_ptr<prt::PageSink> openPrintJob(PrintChoice& choice, const std::string& docName, bool dialog = true);

}  // namespace prn
