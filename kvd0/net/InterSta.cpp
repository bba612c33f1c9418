/*
 * Keeps a small popup up while a network operation runs and records the user's wish to cancel it.
 * The texts are stored in the object first and copied to the box when one exists, so they may be
 * set before Create. Button, Esc key and command all set the same mark, which CheckCancelButton
 * collects, so the running operation has to keep calling it.
 */
#include "InterSta.h"

#include <algorithm>

#include "platform/codepage/codepage.h"
#include "platform/term/app.h"
#include "platform/term/button.h"
#include "platform/term/static_text.h"

namespace {
enum : int { kCancel = 2, kCols = 40 };
}

class CInterSta::Box : public term::Window {
 public:
  explicit Box(CInterSta& owner)
      : Window(kCols, 6, Kind::Popup),
        status(1, 1, owner.status_, kCols - 2),
        address(3, 1, owner.address_, kCols - 2),
        cancelButton(5, (kCols - 6) / 2, cp::tr("取消"), 6),
        owner_(owner) {
    add(status);
    add(address);
    add(cancelButton);
    cancelButton.onPress = [this] { owner_.cancelFlag = 1; };
    commands().add(kCancel, term::key(term::KeyCode::Esc), cp::tr("取消"));
  }
  bool preKey(const term::Key& k) override {
    if (!k.is(term::KeyCode::Esc)) return false;
    owner_.cancelFlag = 1;
    return true;
  }
  void onCommand(int id) override {
    if (id == kCancel) owner_.cancelFlag = 1;
  }
  term::StaticText status, address;
  term::Button cancelButton;

 private:
  CInterSta& owner_;
};

CInterSta::CInterSta(unsigned captionId) : captionId_(captionId) {}

CInterSta::~CInterSta() { DestroyWindow(); }

bool CInterSta::Create(term::Window* parent) {
  term::App* app = term::App::current();
  if (box_) return true;
  if (!app) return false;
  box_ = std::make_unique<Box>(*this);
  box_->title = captionId_ == 326 ? cp::tr("資料處理中....") : cp::tr("網際網路連線現狀");
  parentOff = parent != nullptr;  // openModeless disables the window below
  app->openModeless(*box_);
  app->redraw();
  return true;
}

void CInterSta::SetStatus(const char* text) {
  status_ = text ? text : "";
  if (box_) {
    box_->status.text = status_;
    // The redraw makes the new text visible at once; a changed address waits for the next redraw.
    if (term::App* app = term::App::current()) app->redraw();
  }
}

void CInterSta::SetHTTP_ADDR(const char* text) {
  address_ = text ? text : "";
  if (box_) box_->address.text = address_;
}

int CInterSta::CheckCancelButton() {
  term::App* app = term::App::current();
  if (box_ && app) app->pump();
  // The mark is read after the pump, so a key handled just now counts, and then cleared so that
  // one press is reported once.
  int was = cancelFlag;
  cancelFlag = 0;
  return was;
}

void CInterSta::DestroyWindow() {
  if (!box_) return;
  term::App* app = term::App::current();
  if (app) {
    // The box is closed only if it is still on the window stack, and before the reset, so that the
    // stack keeps no pointer to a freed window.
    const auto& st = app->stack();
    if (std::find(st.begin(), st.end(), box_.get()) != st.end()) app->closeModeless(*box_);
  }
  box_.reset();
  parentOff = 0;
}
