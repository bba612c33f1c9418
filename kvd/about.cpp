/*
 * Shows a modal box with the program's module, build, licensee and contact details. CAboutBox
 * gathers the values from program globals and the profile, and AboutWindow lays them out as fixed
 * rows when constructed. The button and Esc both end it with close(1).
 */
#include "about.h"

#include <vector>

#include "P0glob.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"
#include "platform/term/app.h"
#include "platform/term/button.h"
#include "platform/term/static_text.h"

namespace kvd {
namespace {

class AboutWindow : public term::Window {
 public:
  explicit AboutWindow(const CAboutBox& box) : term::Window(60, 14, Kind::Popup) {
    title = cp::tr("關於本軟體...");
    line(0, 2, cp::tr("買賣業進銷存系統　Trading books"));
    line(2, 2, cp::tr("模組名稱：") + box.moduleName + "  " + box.buildDate + "  " + box.buildTime);
    line(3, 2, cp::tr("使用者名稱：") + box.firmName);
    line(4, 2, cp::tr("序　　號：") + box.installCode);
    line(5, 2, cp::tr("版　本　號：") + box.version);
    line(6, 2, cp::tr("其他 資訊 ：") + box.other);
    line(7, 2, cp::tr("本公司網址：") + box.web);
    line(8, 2, cp::tr("E-MAIL位址：") + box.email);
    line(10, 2, cp::tr("本系統提供進貨、銷貨、庫存、帳款管理。"));
    ok_.isDefault = true;
    ok_.onPress = [this] { close(1); };
    add(ok_);
    setFocus(&ok_);
    commands().add(1, term::key(term::KeyCode::Esc), cp::tr("確定"));
  }
  // Command 1 is the Esc entry registered in the constructor; other ids are ignored.
  void onCommand(int id) override {
    if (id == 1) close(1);
  }

 private:
  // Text starts at column 2 and is 56 wide, so it ends two columns short of the 60-column window.
  void line(int row, int col, const std::string& text) {
    texts_.push_back(std::make_unique<term::StaticText>(row, col, text, 56));
    add(*texts_.back());
  }
  // Held by pointer so that a control's address stays the same when the vector grows.
  std::vector<std::unique_ptr<term::StaticText>> texts_;
  term::Button ok_{12, 25, cp::tr("確定")};
};

std::string profile(const char* key) { return prof::profileString("kvd", "ABOUT", key, ""); }

}  // namespace

// Only the two profile values are converted from UTF-8; the globals are taken as they are.
CAboutBox::CAboutBox(CWnd* owner)
    : buildDate(compiler_day),
      moduleName(module_name),
      buildTime(compiler_time),
      firmName(cus_str),
      installCode(trace_str),
      version(version_no),
      other(cp::tr("網路版") + " "),
      web(cp::fromUtf8(profile("WebAddress"))),
      email(cp::fromUtf8(profile("EMail"))),
      parent(owner) {}

// Without a current App nothing is shown and the call simply returns.
void showAbout(CWnd* parent) {
  CAboutBox box(parent);
  AboutWindow w(box);
  if (term::App* app = term::App::current()) app->runModal(w);
}

}  // namespace kvd
