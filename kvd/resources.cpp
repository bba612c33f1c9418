/*
 * Passes a fixed table of ids and texts through cp::tr to the frame base, then sets the splash
 * banner; version_no is read during the call, so it must be set beforehand.
 */
#include "resources.h"

#include "P0glob.h"
#include "Prog_dlg.h"
#include "Win_fram.h"
#include "platform/codepage/codepage.h"

namespace kvd {

void registerResources() {
  static const struct {
    unsigned id;
    const char* text;
  } kStrings[] = {
      {406, "00.Tovo買賣業管理系統"},
      {440, "98.其他報表..........選單"},
      {kIdleTextId, "就緒"},
      {96, "離開本系統"},
      {97, "關於本軟體"},
      {346, "Internet或一般連線版本檢查及更新程式等相關功能"},
      {40002, "解析度大於640*480時自動加大字型"},
  };
  for (const auto& s : kStrings) WinFram::setString(s.id, cp::tr(s.text));
  // The splash picture 100 as a text banner.
  CSplashWnd::SetBanner(100, {cp::tr("買賣業進銷存系統"), cp::tr("Trading books  版本 ") + version_no});
}

}  // namespace kvd
