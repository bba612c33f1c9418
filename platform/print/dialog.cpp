// The print dialog: a pop-up of the terminal layer over the CUPS queues and the "PDF file" choice.
#include "platform/print/dialog.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/button.h"
#include "platform/term/combo.h"
#include "platform/term/dialogs.h"
#include "platform/term/edit.h"
#include "platform/term/format_edit.h"
#include "platform/term/static_text.h"
#include "platform/term/window.h"

namespace prt {

namespace {

using namespace term;

// Runs the modal print box and turns what the user enters into a PrintChoice. The constructor
// loads each queue's saved settings, fills the widgets and presets them from the caller's choice.
// While the box is up, idle calls bring the fields in line with the printer picked and carry edits
// over into that queue's entry. Confirming checks the input, saves the picked queue's settings and
// only then writes the caller's choice, so a cancelled box leaves it as it was. The shorter
// printDialog fetches the queue list first and hands it to the longer one.
enum : int { kCmdOk = 1, kCmdCancel = 2 };
// Shown in the "to" field for an open range: toPage 0 appears as 9999, and accept turns 9999 or
// more back into 0.
constexpr int kLastPage = 9999;
constexpr int kField = 12;  // column of the fields

std::string numberText(int n) { return std::to_string(n); }

int numberOf(const FormatEdit& e) { return static_cast<int>(e.value()); }

void setNumber(FormatEdit& e, int digits, int value) {
  e.setFormatType(FormatEdit::kNumber);
  e.setMaxLength(digits);
  e.setDecimals(0);
  e.setText(numberText(value));
}

class PrintBox : public Window {
 public:
  PrintBox(std::string_view program, const std::vector<QueueInfo>& queues, PrintChoice& choice,
           const std::string& serverError)
      : Window(60, 10, Kind::Popup), program_(program), queues_(queues), choice_(choice),
        serverError_(serverError) {
    title = cp::tr("列印");
    // Entry i belongs to queues_[i]. The list must be full before the first showQueue, which reads
    // it by printer index.
    for (const QueueInfo& q : queues_) settings_.push_back(queueSettings(program_, q));

    labels_.push_back(std::make_unique<StaticText>(0, 1, cp::tr("印表機  :")));
    labels_.push_back(std::make_unique<StaticText>(1, 1, cp::tr("檔案名稱:")));
    labels_.push_back(std::make_unique<StaticText>(2, 1, cp::tr("裝置名稱:")));
    labels_.push_back(std::make_unique<StaticText>(3, 1, cp::tr("輸出格式:")));
    labels_.push_back(std::make_unique<StaticText>(4, 1, cp::tr("列印範圍: 從")));
    labels_.push_back(std::make_unique<StaticText>(4, kField + 8, cp::tr("至")));
    labels_.push_back(std::make_unique<StaticText>(5, 1, cp::tr("份數    :")));
    for (auto& l : labels_) add(*l);

    // Printer item i is queue i, and the PDF choice comes after them at index queues_.size();
    // pdfChosen and accept rely on this order.
    for (const QueueInfo& q : queues_) {
      std::string item = cp::fromUtf8(q.name);
      if (!q.info.empty() && q.info != q.name) item += " - " + cp::fromUtf8(q.info);
      printer_.items.push_back(cp::fit(item, 46));
    }
    printer_.items.push_back(pdfFileLabel());
    add(printer_);
    add(file_);
    add(family_);
    format_.items = {"PDF", "ESC/P"};
    add(format_);
    add(from_);
    add(to_);
    add(copies_);
    ok_.onPress = [this] { execute(kCmdOk); };
    ok_.isDefault = true;
    cancel_.onPress = [this] { close(0); };
    add(ok_);
    add(cancel_);
    message_.colour = Palette::popup();
    add(message_);
    message_.text = serverError_.empty() ? "" : cp::fit(cp::fromUtf8(serverError_), 56);

    commands().add(kCmdOk, key(KeyCode::Enter), cp::tr("確定"));
    // A second id, 11, gives F2 its own entry and label; onCommand treats it like kCmdOk.
    commands().add(kCmdOk + 10, fkey(2), cp::tr("列印"));
    commands().add(kCmdCancel, key(KeyCode::Esc), cp::tr("取消"));

    // The preset: the kept printer, else the file, else the default queue (listed first).
    int pick = static_cast<int>(queues_.size());  // the "PDF file" choice
    // With three queues pick starts at 3, the PDF item. A kept queue found at index 1 gives 1, and
    // one that is gone falls back to 0. With no queues pick stays 0, which is then the PDF item.
    if (choice_.destination.kind == Destination::Kind::kQueue) {
      for (std::size_t i = 0; i < queues_.size(); ++i)
        if (queues_[i].name == choice_.destination.queue) pick = static_cast<int>(i);
    }
    if (pick == static_cast<int>(queues_.size()) &&
        choice_.destination.kind == Destination::Kind::kQueue && !queues_.empty())
      pick = 0;
    printer_.select(pick);
    file_.setText(cp::fromUtf8(choice_.destination.path));
    // With -1, the first showQueue does not return early, and its keepEdits skips the still empty
    // fields instead of storing them over a queue's settings.
    shown_ = -1;
    showQueue();
    setNumber(from_, 4, std::max(1, choice_.options.fromPage));
    setNumber(to_, 4, choice_.options.toPage > 0 ? choice_.options.toPage : kLastPage);
    setNumber(copies_, 3, std::max(1, choice_.options.copies));
    // Locked fields still show the numbers, but accept then passes the options on without reading
    // them.
    from_.enabled = to_.enabled = copies_.enabled = !choice_.lockRange;
    setFocus(&printer_);
  }

  bool onKey(const Key& k) override {
    // The comma drops the result of focusNext and reports the key as handled, so Window does not
    // see it as well.
    if (k.is(KeyCode::Down)) return focusNext(false), true;
    if (k.is(KeyCode::Up)) return focusNext(true), true;
    return Window::onKey(k);
  }

  // A change of printer is noticed by polling; while the choice stays the same, showQueue returns
  // at once.
  void onIdle() override { showQueue(); }

  void onCommand(int id) override {
    if (id == kCmdCancel) {
      close(0);
      return;
    }
    if (id == kCmdOk || id == kCmdOk + 10) accept();
  }

 private:
  // With an empty queue list, index 0 already counts as the PDF choice.
  bool pdfChosen() const { return printer_.current() >= static_cast<int>(queues_.size()); }

  // The fields follow the printer chosen; edits of a queue's settings stay with that queue.
  void showQueue() {
    int cur = printer_.current();
    if (cur == shown_) return;
    // Must run before shown_ changes: the fields still hold the edits of the queue shown until
    // now, and shown_ says where they go.
    keepEdits();
    shown_ = cur;
    bool pdf = pdfChosen();
    file_.enabled = pdf;
    family_.enabled = format_.enabled = !pdf;
    if (!pdf && cur >= 0) {
      const QueueSettings& s = settings_[static_cast<std::size_t>(cur)];
      family_.setText(cp::fromUtf8(s.family));
      format_.select(s.format == Format::kEscp ? 1 : 0);
    } else {
      // These blanks do not reach settings_, because shown_ is now outside the queue range and
      // keepEdits returns.
      family_.setText("");
      format_.select(-1);
    }
  }

  void keepEdits() {
    if (shown_ < 0 || shown_ >= static_cast<int>(queues_.size())) return;
    QueueSettings& s = settings_[static_cast<std::size_t>(shown_)];
    s.family = cp::toUtf8(family_.text());
    Format f = format_.current() == 1 ? Format::kEscp : Format::kPdf;
    // The resolution is reset only when the format changes, so a stored dpi survives an edit of
    // the name alone. The test needs the old s.format and so comes before the assignment.
    if (f != s.format) s.dpi = f == Format::kEscp ? 180 : 360;
    s.format = f;
  }

  // Works on the local copies o and d and writes choice_ at the end, so each early return leaves
  // the box open and the caller's choice untouched.
  void accept() {
    // Picks up a printer change that no idle call has seen yet; without it keepEdits would store
    // the fields under the previous queue.
    showQueue();
    keepEdits();
    App& app = *App::current();
    JobOptions o = choice_.options;
    if (!choice_.lockRange) {
      o.fromPage = std::max(1, numberOf(from_));
      o.toPage = numberOf(to_);
      if (o.toPage <= 0 || o.toPage >= kLastPage) o.toPage = 0;       // to the last page
      else if (o.toPage < o.fromPage) o.toPage = o.fromPage;          // the "from" page only
      o.copies = numberOf(copies_);
      // A count below 1 is refused with a message, whereas a "from" page below 1 is quietly raised
      // to 1.
      if (o.copies < 1) {
        messageBox(app, cp::tr("份數至少為 1!"), {}, Level::Warning);
        setFocus(&copies_);
        return;
      }
    }
    Destination d;
    if (pdfChosen()) {
      // Only trailing blanks are cut, so a name made of blanks ends up empty and is refused below.
      std::string name = cp::toUtf8(file_.text());
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (name.empty()) {
        messageBox(app, cp::tr("請輸入檔案名稱!"), {}, Level::Warning);
        setFocus(&file_);
        return;
      }
      d.kind = Destination::Kind::kPdfFile;
      d.path = name;
    } else {
      std::size_t i = static_cast<std::size_t>(printer_.current());
      d.kind = Destination::Kind::kQueue;
      d.queue = queues_[i].name;
      d.settings = settings_[i];
      // Only the chosen queue is saved; edits made to other queues while browsing go away with the
      // box.
      prof::IoResult r = saveQueueSettings(program_, d.queue, d.settings);
      if (!r.ok) {
        // The job can go all the same; the user learns that the setting was not kept.
        messageBox(app, cp::fromUtf8(r.error), {}, Level::Warning);
      }
    }
    choice_.destination = d;
    choice_.options = o;
    close(1);
  }

  std::string program_;
  // Refers to the caller's list, which has to outlive the box.
  const std::vector<QueueInfo>& queues_;
  std::vector<QueueSettings> settings_;
  PrintChoice& choice_;
  std::string serverError_;
  // Index of the printer item the fields now reflect, or -1 before the first showQueue.
  int shown_ = -1;

  std::vector<std::unique_ptr<StaticText>> labels_;
  Combo printer_{0, kField, 46};
  Edit file_{1, kField, 46, 1024};
  Edit family_{2, kField, 30, 64};
  Combo format_{3, kField, 8};
  FormatEdit from_{4, kField + 2, 5};
  FormatEdit to_{4, kField + 11, 5};
  FormatEdit copies_{5, kField, 4};
  StaticText message_{6, 1, "", 56};
  Button ok_{8, 17, cp::tr("確定")};
  Button cancel_{8, 33, cp::tr("取消")};
};

}  // namespace

const std::string& pdfFileLabel() { return cp::tr("PDF file"); }

bool printDialog(term::App& app, std::string_view program, const std::vector<QueueInfo>& queues,
                 PrintChoice& choice, const std::string& serverError) {
  PrintBox box(program, queues, choice, serverError);
  // accept closes with 1 and the cancel paths with 0, so only a confirmed box gives true.
  return app.runModal(box) == 1;
}

bool printDialog(term::App& app, std::string_view program, PrintChoice& choice) {
  std::vector<QueueInfo> queues;
  std::string error;
  // A failed listing drops any partial list, but the box still opens with the PDF choice and shows
  // the error.
  if (!listQueues(queues, error)) queues.clear();
  return printDialog(app, program, queues, choice, error);
}

}  // namespace prt
