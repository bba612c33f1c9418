// A small program that shows the terminal window system: a window with fields, a menu bar, a key
// bar, a status bar, message boxes and a child window. The end-to-end test drives it. The
// data-folder argument that the run script passes is not used.
#include <cstdio>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/button.h"
#include "platform/term/combo.h"
#include "platform/term/dialogs.h"
#include "platform/term/edit.h"
#include "platform/term/format_edit.h"
#include "platform/term/static_text.h"
#include "platform/term/tty.h"

using namespace term;

namespace {

// Numbering starts at 1 because the menu takes command 0 as a separator and as "nothing chosen".
enum : int { kMessage = 1, kSave, kChild, kExit, kAbout, kAsk };

StaticText label(int row, int col, const char* utf8) { return StaticText(row, col, cp::tr(utf8)); }

class ChildWindow : public Window {
 public:
  // The controls are members, so they are fully built before this body adds them.
  ChildWindow() : Window(40, 8) {
    title = cp::tr("子視窗");
    add(hint_);
    add(field_);
    commands().add(kExit, key(KeyCode::Esc), cp::tr("關閉"));
    status().setText(0, cp::tr("子視窗執行中"));
  }
  void onCommand(int id) override {
    if (id == kExit) close(0);
  }

 private:
  StaticText hint_ = label(1, 2, "子視窗：按 Esc 關閉");
  Edit field_{3, 2, 12};
};

class DemoWindow : public Window {
 public:
  DemoWindow() : Window(70, 16) {
    title = cp::tr("示範視窗");
    date_.setFormatType(FormatEdit::kMask);
    date_.setMask("99/99/99");
    date_.setPromptChar('_');
    code_.setFormatType(FormatEdit::kMask);
    code_.setMask("XXXXXXXX");
    amount_.setFormatType(FormatEdit::kNumber);
    amount_.setMaxLength(10);
    amount_.setDecimals(2);
    amount_.setThouSeparatorEnabled(true);
    amount_.setText("1234.5");
    kind_.items = {cp::tr("A 現金"), cp::tr("B 支票"), cp::tr("C 轉帳")};
    kind_.select(0);
    // The button, Ctrl+S and the menu item carry the same id, so saving has one case in onCommand.
    ok_.command = kSave;
    // Pointers, because an initializer_list cannot hold references; they let controls of different
    // types go through one loop.
    for (Control* c : std::initializer_list<Control*>{&chinese_, &l1_, &l2_, &l3_, &l4_, &l5_, &name_, &date_,
                                                      &code_, &amount_, &kind_, &tax_, &ok_, &keyShown_})
      add(*c);
    commands().add(kMessage, fkey(2), cp::tr("訊息"));
    commands().add(kSave, ctrl('s'), cp::tr("儲存"));
    commands().add(kChild, ctrl('w'), cp::tr("子視窗"));
    commands().add(kAsk, fkey(3), cp::tr("輸入"));
    commands().add(kAbout, fkey(1), cp::tr("說明"));
    commands().add(kExit, key(KeyCode::Esc), cp::tr("結束"));
    // The items are filled in before the next add, which may move the menus and leave this
    // reference dangling.
    Menu& file = menu().add(cp::tr("檔案(&F)"));
    file.items = {{cp::tr("儲存(&S)"), kSave}, {cp::tr("子視窗(&W)"), kChild}, {"", 0}, {cp::tr("結束(&X)"), kExit}};
    Menu& help = menu().add(cp::tr("說明(&H)"));
    help.items = {{cp::tr("訊息(&M)"), kMessage}, {cp::tr("關於(&A)"), kAbout}};
    // The panes come first, since setPanes drops all texts. Pane 0 takes the free width for
    // messages, pane 1 has 6 cells for the mode word.
    status().setPanes({0, 6});
    status().setText(1, cp::tr("新增"));
  }

  bool preKey(const Key& k) override {
    // Shows the short name of the key, such as "^S" for Ctrl+S. The control pads to its 40 cells,
    // so a shorter name wipes out a longer one before it.
    keyShown_.text = cp::tr("按鍵：") + keyName(k);
    return false;
  }

  void onCommand(int id) override {
    // Dereferenced without a test, so a current App must exist whenever a command arrives; main
    // creates it before the window.
    App& app = *App::current();
    switch (id) {
      case kMessage:
        messageBox(app, cp::tr("這是一個訊息"), cp::tr("訊息"), Level::Info);
        break;
      case kSave:
        status().setText(0, cp::tr("已儲存：") + name_.text());
        break;
      // The braces give child its own scope: without them the later case labels would jump past
      // its initialization, which does not compile. The window is destroyed when the case ends,
      // after runModal has returned.
      case kChild: {
        ChildWindow child;
        app.runModal(child);
        status().setText(0, cp::tr("子視窗已關閉"));
        break;
      }
      case kAsk: {
        std::string answer(8, ' ');
        int r = askText(app, cp::tr("代號"), answer);
        // The number returned by askText comes first; the brackets make blanks at the ends of the
        // answer visible.
        status().setText(0, cp::tr("回答") + std::to_string(r) + ":[" + answer + "]");
        break;
      }
      case kAbout:
        messageBox(app, cp::tr("終端機視窗示範\n第二行"), cp::tr("關於"), Level::Warning);
        break;
      case kExit:
        // Only Yes closes the window; after any other result it stays open.
        if (messageBox(app, cp::tr("是否確定脫離?"), {}, Level::Question, Buttons::YesNo, 1) == kIdYes) close(0);
        break;
    }
  }

 private:
  // Each label stands in column 2 on the row of its field, and the fields start in column 10;
  // moving a field means moving its label too.
  StaticText chinese_ = label(0, 2, "中文測試：欄位示範");
  StaticText l1_ = label(2, 2, "名稱");
  StaticText l2_ = label(3, 2, "日期");
  StaticText l3_ = label(4, 2, "代號");
  StaticText l4_ = label(5, 2, "金額");
  StaticText l5_ = label(6, 2, "類別");
  Edit name_{2, 10, 10};
  FormatEdit date_{3, 10, 8};
  FormatEdit code_{4, 10, 8};
  FormatEdit amount_{5, 10, 13};
  Combo kind_{6, 10, 12};
  CheckBox tax_{7, 10, cp::tr("含稅")};
  Button ok_{9, 10, cp::tr("確定")};
  // The width is given because the default would be fixed by the length of the starting text and
  // would not grow with later ones.
  StaticText keyShown_{12, 2, "", 40};
};

}  // namespace

int main(int, char**) {
  // Declared first so that it is destroyed last, after the window and the App that was built on
  // it.
  Tty tty;
  // Stops with exit code 1 before an App or window is built on an unusable terminal.
  if (tty.closed()) {
    std::fprintf(stderr, "term_demo: this terminal cannot be used (see $TERM)\n");
    return 1;
  }
  App app(tty);
  DemoWindow w;
  app.runModal(w);
  return 0;
}
