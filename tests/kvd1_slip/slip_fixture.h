// What the slip tests share: a key repeated, a slip printer that keeps its pages (and writes them
// into a PDF file when asked), and the rows of a slip kind's movement lines and of a product's
// ledger.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CPrtObj.h"
#include "module_fixture.h"
#include "platform/print/pdf.h"

inline std::string rep(const char* k, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += k;
  return s;
}

// The job's device name is the printer family (family).
class KeptPages : public CPrtObj {
 public:
  std::vector<prt::Page> pages;
  std::string family = "EPSON LQ";
  std::string pdf;  // a PDF file of the pages too, when set
  struct Sink : prt::PageSink {
    std::vector<prt::Page>* to;
    std::unique_ptr<prt::PdfWriter> file;
    std::string none;
    bool put(const prt::Page& p) override {
      to->push_back(p);
      return !file || file->put(p);
    }
    bool finish() override { return !file || file->finish(); }
    const std::string& error() const override { return file ? file->error() : none; }
  };
  std::unique_ptr<prt::PageSink> openPrintJob(PrintChoice& c, bool) override {
    c.dpiX = c.dpiY = 180;
    c.device = "slip";
    c.family = family;
    c.driver = "escp";
    auto k = std::make_unique<Sink>();
    k->to = &pages;
    if (!pdf.empty()) k->file = std::make_unique<prt::PdfWriter>(pdf);
    return k;
  }
};

class SlipFolder : public ModuleScreen {
 protected:
  using Rows = std::vector<std::string>;
  // The movement lines of a kind ("2A"), the fields after IO_C and WAY_C.
  Rows kindRows(const char* kind, std::vector<const char*> fields) {
    fields.insert(fields.begin(), {"IO_C", "WAY_C"});
    Rows out;
    for (const std::string& r : rows("MIO_MAST", fields))
      if (r.substr(0, 3) == std::string(1, kind[0]) + "|" + kind[1]) out.push_back(r.substr(4));
    return out;
  }
  // The ledger of a product: date, kind, running quantity and value, the line's own value.
  Rows ledger(const char* mat) {
    Rows out;
    for (const std::string& r :
         rows("MIO_MAST", {"MAT_NO1", "MIO_DAY", "IO_C", "WAY_C", "CUM_AMOU", "CUM_SUM", "MIO_SUM", "CAL_C"}))
      if (r.substr(0, r.find('|')) == mat) out.push_back(r.substr(r.find('|') + 1));
    return out;
  }
};
