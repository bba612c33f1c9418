// The program's own resources: the window titles, the status-line prompts, the idle text and the
// banner of the splash picture, registered with the frame base (WinFram::setString,
// CSplashWnd::SetBanner). Registering again changes nothing.
#pragma once

namespace kvd {
void registerResources();
}
