// The print dialog on the terminal: where to print (a CUPS queue, or the "PDF file" choice with
// its file name), the page range and the copies, and the queue's settings the slip layouts and
// the renderers use (its device name and what it takes), kept in the program profile.
//
// Keys (all shown in the key bar): Tab / Shift+Tab or Down / Up move between the fields,
// Up / Down (or typing the first letter) in the printer field choose a queue, Enter or F2 prints
// ("確定"), Esc cancels ("取消"); the buttons also answer Enter and Space.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/print/job.h"
#include "platform/print/queues.h"

namespace term {
class App;
}

namespace prt {

struct PrintChoice {
  Destination destination;  // in: the printer to preset (a kept printer); out: the one chosen
  JobOptions options;       // in and out: page range (toPage 0 shows 9999) and copies
  // The range and the copies stand fixed (printing the page on view: that page, one copy).
  bool lockRange = false;
};

// The "PDF file" choice's label.
const std::string& pdfFileLabel();

// Runs the dialog over the queues of the server; false when cancelled (choice unchanged).
// The queue settings typed in are saved in program's profile when the dialog is confirmed.
bool printDialog(term::App& app, std::string_view program, PrintChoice& choice);
// The same over a given list of queues (serverError: why the list is empty, shown in the box).
bool printDialog(term::App& app, std::string_view program, const std::vector<QueueInfo>& queues,
                 PrintChoice& choice, const std::string& serverError = {});

}  // namespace prt
