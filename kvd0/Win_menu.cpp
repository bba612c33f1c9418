/*
 * Drives a menu window made of push buttons: add collects the items, createItems turns them into
 * live controls, and preKey moves the focus between them with the help of arrowTarget. The list
 * has to be complete before createItems, because itemIdx counts items while they are added and
 * from then on holds the index of the last chosen one. An id of 400 plus that number ties together
 * a button, its command and SetItemFocus.
 */
#include "Win_menu.h"

#include <cstdlib>
#include <limits>

#include "P0glob.h"
#include "P0msg.h"
#include "Prog_dlg.h"
#include "platform/codepage/codepage.h"

namespace {
// The system's title in the banner: a setting of eight double-byte characters.
const char* const kSystemTitle = "買賣業進銷存系統";
}  // namespace

WinMenu::WinMenu(unsigned id, term::Window* owner, int main, int c, int r, int pt, int num, int den, int bc,
                 int br)
    : WinFram(id, owner, c, r, pt, num, den, id), mainFlag(main), bannerCols(bc), bannerRows(br) {}

// The buttons are taken off the window while they still exist; the item list frees them right
// afterwards.
WinMenu::~WinMenu() {
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->button) remove(*it->button);
}

void WinMenu::add(int row, int col, const char* code, const char* label, int a, int b) {
  const std::string text = label ? label : "";
  // "& " (a blank as the second character) reserves the number without a button.
  if (text.size() >= 2 && text[1] != ' ') {
    Item it{row, col, code ? code : "", text, std::make_unique<term::Button>(row, col, text), 400 + itemIdx, a, b};
    items.push_back(std::move(it));
  }
  // Counted even when no button was made: if the second of three labels is blank, the buttons get
  // 400 and 402.
  ++itemIdx;
}

void WinMenu::createItems() {
  for (Item& it : items) {
    it.button->command = it.id;
    it.button->id = it.id;
    term::Window::add(*it.button);
  }
  itemIdx = 0;
  SetItemFocus();
}

term::Button* WinMenu::buttonOf(int id) const {
  for (const Item& it : items)
    if (it.id == id) return it.button.get();
  return nullptr;
}

void WinMenu::SetItemFocus() {
  if (items.empty()) return;
  term::Button* b = buttonOf(400 + itemIdx);
  setFocus(b ? b : items.front().button.get());
}

int WinMenu::Create1(unsigned splashBitmap) {
  WinFram::Create1();
  status().setPanes({0});
  w4clear();
  CSplashWnd::ShowSplashScreen(this, splashBitmap);
  return 0;
}

void WinMenu::dspScr(term::Canvas& dc) {
  Create3dBox(dc, 1, 0, bannerCols, bannerRows);
  Wcolor(1);
  Say(dc, 1, 2, cp::tr("版本：") + version_no);
  Wsize(2);
  SayTitle(dc);
  Wsize(1);
  Wcolor(1);
}

void WinMenu::SayTitle(term::Canvas& dc) { Say(dc, 2, 20, cp::tr(kSystemTitle)); }

void WinMenu::OnClose() {
  if (mainFlag && !yn_msg(cp::tr("是否確定脫離?").c_str())) return;
  parentOff = 0;
  close(modalRet);
}

bool WinMenu::preKey(const term::Key& k) {
  if (CSplashWnd::PreTranslateAppMessage(k)) return true;
  if (k.is(term::KeyCode::Esc)) {
    modalRet = -1;
    OnClose();
    return true;
  }
  if (k.code == term::KeyCode::F5) return true;  // taken and ignored, as the menus always did
  if (term::Button* b = arrowTarget(k)) {
    setFocus(b);
    return true;
  }
  // Enter, Space, Tab, the mnemonics, the commands and the menu bar go their normal way.
  return false;
}

term::Button* WinMenu::arrowTarget(const term::Key& k) const {
  if (items.empty() || k.mods != 0) return nullptr;
  using term::KeyCode;
  const bool up = k.code == KeyCode::Up, down = k.code == KeyCode::Down;
  const bool left = k.code == KeyCode::Left, right = k.code == KeyCode::Right;
  if (!up && !down && !left && !right) return nullptr;
  const int n = int(items.size());
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (items[std::size_t(i)].button.get() == focus()) at = i;
  // Adding n before the second remainder keeps Up from going negative: with 5 buttons, Up on the
  // first gives -1, then 4, the last.
  if (up || down) return items[std::size_t(((at + (down ? 1 : -1)) % n + n) % n)].button.get();
  const Item& from = items[std::size_t(at)];
  const Item* best = nullptr;
  long bestScore = std::numeric_limits<long>::max();
  for (const Item& it : items) {
    const int dc = it.col - from.col;
    if ((right && dc <= 0) || (left && dc >= 0)) continue;
    // The factor 1000 lets the row only break ties between columns: 10 columns and 3 rows away
    // scores 10003 and beats 11 columns on the same row, 11000. On equal scores the item added
    // earlier stays.
    const long score = long(std::abs(dc)) * 1000 + std::abs(it.row - from.row);
    if (score < bestScore) bestScore = score, best = &it;
  }
  return best ? best->button.get() : nullptr;
}
