// A print job: the pages of a document rendered for where they go (a CUPS queue, as PDF or as
// ESC/P by the queue's settings, or a PDF file) and handed over when the document is complete.
// The pages are rendered as they come into a file of the job, so memory stays flat.
#pragma once

#include <memory>
#include <string>

#include "platform/print/page.h"
#include "platform/print/queues.h"

namespace prt {

struct Destination {
  enum class Kind { kQueue, kPdfFile };
  Kind kind = Kind::kPdfFile;
  std::string queue;        // kQueue: the queue's name
  std::string path;         // kPdfFile: the file the PDF becomes
  QueueSettings settings;   // kQueue: what the queue takes (queueSettings)
  // The printer's device name as the slip layouts test it: the queue's family; "" for a file.
  std::string deviceName() const { return kind == Kind::kQueue ? settings.family : ""; }
};

class PrintJob : public PageSink {
 public:
  // tempDir: where a queue's job file is made ("": $TMPDIR, else /tmp).
  PrintJob(Destination destination, JobOptions options, std::string tempDir = {});
  ~PrintJob() override;  // a job neither finished nor cancelled is cancelled
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Renders a page; pages outside the job's range are passed over. False on a failure (the job
  // is then cancelled: nothing is printed, no file is left).
  bool put(const Page& page) override;
  // The document is complete: a queue's job is submitted (jobId()), a PDF file takes its name
  // (an existing file of that name is replaced only now, whole).
  bool finish() override;
  // Stops the job (the print-abort box, its button or its close box): before finish nothing
  // is printed and the partial file is removed; after it the CUPS job is cancelled.
  bool cancel() override;

  int jobId() const { return jobId_; }
  bool cancelled() const { return cancelled_; }
  int pagesRendered() const { return pages_; }
  const Destination& destination() const { return dest_; }
  const std::string& error() const override { return error_; }

 private:
  void dropFile();
  bool repeatCopies();  // printer codes: the document again for every further copy

  Destination dest_;
  JobOptions options_;
  std::string file_;  // the job's own file while it is rendered
  int fd_ = -1;
  std::unique_ptr<PageSink> renderer_;
  std::string error_;
  int jobId_ = 0;
  int pages_ = 0;
  bool finished_ = false, cancelled_ = false;
};

}  // namespace prt
