/*
 * Shows the main menu and the other-reports menu and turns a chosen item into a running module. A
 * KvdMenu is built with its title and bar; runMenu then creates the window, adds one item per row
 * of its table and hands over to the modal loop of the current term::App. Commands come back
 * through onCommand, which passes item ids to the virtual choItem and handles the bar's own
 * commands itself. choItem finds the row, and runRow opens the nested menu, calls the row's entry
 * or shows that it is not built. Q00 also compares the data version before it runs a row.
 */
#include "menus.h"

#include "online.h"

#include <string>

#include "P0glob.h"
#include "P0msg.h"
#include "P0str1.h"
#include "P0tmpmk.h"
#include "about.h"
#include "dbase.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"
#include "platform/term/app.h"
#include "platform/xbase/file4.h"
#include "resources.h"

namespace kvd {
namespace {

const char* const kSource = ".\\kvd";
constexpr int kCols = 85, kRows = 20;

// The default of 1 means automatic sizing counts as on until the profile holds another value.
int autoFont() { return prof::profileInt("kvd", "FONT", "AutoFont", 1); }

}  // namespace

KvdMenu::KvdMenu(unsigned nID, CWnd* parent, int mainFlag, std::span<const MenuRow> r)
    : WinMenu(nID, parent, mainFlag, kCols, kRows, 10, 5, 4, 83, 4), rows(r) {
  registerResources();
  title = getString(nID);
  buildBar();
}

void KvdMenu::buildBar() {
  addCmd(kCmdExit, term::key(term::KeyCode::Esc), cp::tr("結束"), {}, false);
  addCmd(kCmdAbout, term::fkey(1), cp::tr("關於本軟體"), {}, false);
  addCmd(kCmdOnline, term::fkey(9), cp::tr("連線及更版"), {}, false);
  term::Menu& file = menu().add(cp::tr("檔案(&F)"));
  file.items = {{cp::tr("結束(&E)"), kCmdExit}};
  term::Menu& help = menu().add(cp::tr("說明(&H)"));
  helpMenu = &help;  // the last menu of the bar: its place stays
  help.items = {{cp::tr("關於本軟體"), kCmdAbout}, {cp::tr("連線及更版"), kCmdOnline}};
  if (mainFlag) {
    addCmd(kCmdAutoFont, term::fkey(11), cp::tr("自動調整字型大小"), {}, false);
    // The label can stay empty here because autoFontLabel fills it in right away, finding the
    // entry by its command.
    help.items.push_back({"", kCmdAutoFont});
    autoFontLabel();
  }
}

// The check mark of the AutoFont entry follows the profile.
void KvdMenu::autoFontLabel() {
  // The unmarked label begins with a full-width space where the marked one has its check, so the
  // wording keeps its place when the setting changes.
  for (term::MenuItem& it : helpMenu->items)
    if (it.command == kCmdAutoFont) it.label = cp::tr(autoFont() ? "√自動調整字型大小" : "　自動調整字型大小");
}

// Gives -1 without creating a window when no term::App is current, since there is no loop to run
// it in.
int KvdMenu::runMenu() {
  term::App* app = term::App::current();
  if (!app) return -1;
  creMenu();
  modalRet = app->runModal(*this);
  return modalRet;
}

int KvdMenu::creMenu() {
  // The splash shows once per process, with the main menu (picture 0 has no banner).
  Create1(mainFlag ? 100 : 0);
  cur_data = nullptr;
  cur_tag = nullptr;
  befItem();
  // This reset comes after befItem, so an offset set in a befItem override is lost; an intItem
  // override is the place to shift the columns.
  colBase = 0;
  setItemIndex(0);
  intItem();
  createItems();
  return 0;
}

void KvdMenu::intItem() {
  for (const MenuRow& r : rows) add(r.row, colBase + r.col, "00", cp::tr(r.label).c_str(), 0, 0);
}

void KvdMenu::onCommand(int id) {
  // These bounds must cover the ids in both tables: a row numbered 433 would fall through to
  // WinMenu::onCommand and never reach choItem.
  if (id >= 400 && id <= 432) {
    choItem(id);
    return;
  }
  switch (id) {
    case kCmdExit:
      OnFileExit();
      break;
    case kCmdAbout:
      showAbout(nullptr);
      break;
    case kCmdOnline:
      // The updater was started: the program ends at once, without its closing question.
      if (OnOnline(cb, this) == 1) close(modalRet);
      break;
    case kCmdAutoFont:
      // Writes the opposite of the stored value; autoFontLabel then reads the profile again, so
      // the check mark shows what was really saved.
      prof::writeProfileString("kvd", "FONT", "AutoFont", autoFont() ? "0" : "1");
      msg(1, cp::tr("新設定，在下次打開本劃面時生效。").c_str(), nullptr);
      autoFontLabel();
      break;
    default:
      WinMenu::onCommand(id);
      break;
  }
}

// The reports menu lives on this stack frame and runs its own modal loop, so control returns here
// only once it closes. A row without an action ends silently, while an entry that runEntry could
// not call gets the message.
void KvdMenu::runRow(const MenuRow& r) {
  if (r.act == Act::Reports) {
    Q98 reports(cb, this);
    reports.runMenu();
    return;
  }
  if (r.act == Act::None) return;
  if (!runEntry(r, cb, this)) notBuilt(r.entry);
}

// Captions of the two rows of groups, each in a cup open at the top (its bottom line is the
// underline of the caption row), an outer frame and a divider between the two rows of groups.
void KvdMenu::drawGroups(term::Canvas& dc, int r1, int r2, int bottom, const char* const captions[6]) {
  const term::Attr line = term::Palette::window();
  // With r1 = 2 and bottom = 18 the frame starts at row 1 and is 18 rows high, so its last line
  // falls on row 18. Frame and divider are drawn before the cups because the corner pieces
  // overwrite cells of both lines.
  dc.box(r1 - 1, 1, bottom - r1 + 2, 83, line);
  dc.glyphs(r2 - 1, 1, "├", line);
  for (int c = 2; c < 83; ++c) dc.glyphs(r2 - 1, c, "─", line);
  dc.glyphs(r2 - 1, 83, "┤", line);
  const int cols[3] = {10, 37, 64};
  for (int g = 0; g < 6; ++g) {
    // Groups 0 to 2 go in the upper row and 3 to 5 in the lower one: group 4 lands at row r2,
    // column cols[1] = 37.
    const int r = g < 3 ? r1 : r2, c = cols[g % 3];
    dc.glyphs(r - 1, c, "┬", line);
    dc.glyphs(r - 1, c + 10, "┬", line);
    dc.glyphs(r, c, "│", line);
    dc.glyphs(r, c + 10, "│", line);
    term::Attr under = line;
    under.style |= term::kUnderline;
    // All nine cells between the cup's sides are underlined first, so the bottom line is complete
    // even under a short caption.
    dc.fill(r, c + 1, 1, 9, under);
    dc.text(r, c + 1, cp::tr(captions[g]), under);
  }
}

void runMain(Code4* code, CWnd* parent) {
  Q00 menu(code, parent);
  menu.runMenu();
}

// ---- Q00 ----------------------------------------------------------------------------------------

Q00::Q00(Code4* code, CWnd* parent) : KvdMenu(406, parent, 1, mainMenuRows()) { assignCb(code); }

void Q00::choItem(int id) {
  setItemIndex(id - 400);
  const MenuRow* r = findRow(rows, id);
  // Only a row with checkVersion off skips the check. An id without a row is still checked and
  // then runs nothing.
  if (!(r && !r->checkVersion) && !chkVer()) {
    msg(1, cp::tr("資料版本不一致").c_str(), cp::tr("請先進行【檔案維護】之【更版】作業!").c_str(), nullptr);
    return;
  }
  if (r) runRow(*r);
  SetItemFocus();
}

// The answer is false when SYS_MAST.CDX is missing or the versions differ. An open error shows its
// message and leaves the answer true.
bool Q00::chkVer() {
  bool pass = true;
  ch_dir(default_dir.c_str());
  if (!xb_os::existsCaseless("SYS_MAST.CDX")) {
    pass = false;
  } else if (chk_sys(0, this) != 0) {
    msg(0, cp::tr("開檔錯誤1!").c_str(), nullptr);
  } else if (net_use2("SYS_MAST", kSource, __LINE__) != 0) {
    msg(0, cp::tr("開檔錯誤2!").c_str(), nullptr);
  } else {
    order("SYS_MAST");
    rel_seek2("01", kSource, __LINE__);
    // Both versions are brought to five characters before they are compared, so "1.00" matches a
    // field holding "1.00" and a blank. A missing ELS_VER field counts as five blanks.
    const std::string program = cp::fit(version_no.substr(0, 5), 5);
    Field4* f = d4field(cur_data, "ELS_VER");
    const std::string data = f ? cp::fit(std::string(f4str(f)).substr(0, 5), 5) : std::string(5, ' ');
    pass = program == data;
  }
  ch_dir(default_dir.c_str());
  // Closes every table of the engine instance before the chosen entry runs; cur_data and cur_tag
  // are cleared with it because they would otherwise refer to a closed table.
  code4close(cb);
  cur_data = nullptr;
  cur_tag = nullptr;
  return pass;
}

void Q00::dspScr(term::Canvas& dc) {
  Wcolor(1);
  Say(dc, 3, 4, cp::tr("版本：") + version_no);
  static const char* const kCaptions[6] = {"基本資料", "異動單據", "常用報表", "異動單據", "其他選單", "處理作業"};
  drawGroups(dc, 2, 13, 18, kCaptions);
  // Size 2 is for the title alone, so size and colour are set back to 1 before returning.
  Wsize(2);
  SayTitle(dc);
  Wsize(1);
  Wcolor(1);
}

void Q00::SayTitle(term::Canvas& dc) {
  std::string name = cus_str;
  // For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  CenterStr centred;
  centred.assign(add_space(std::string_view(name), 1, 36).c_str());
  centred.process();
  Say(dc, 0, 2, centred.getStr());
}

// ---- Q98 ----------------------------------------------------------------------------------------

Q98::Q98(Code4* code, CWnd* parent) : KvdMenu(440, parent, 0, reportMenuRows()) { assignCb(code); }

// No version check is made here; the row's checkVersion is read by the main menu only.
void Q98::choItem(int id) {
  setItemIndex(id - 400);
  if (const MenuRow* r = findRow(rows, id)) runRow(*r);
  SetItemFocus();
}

void Q98::dspScr(term::Canvas& dc) {
  Wcolor(1);
  static const char* const kCaptions[6] = {"基本資料", "應收帳款", "異動單據", "統計分析", "應付帳款", "統計分析"};
  drawGroups(dc, 1, 8, 17, kCaptions);
}

}  // namespace kvd
