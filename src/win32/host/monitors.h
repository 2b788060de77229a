// The monitors the system reports, on any Windows from 95 on, and whether
// their display is on.
#pragma once

#include <windows.h>

#include <vector>

#include "saver/display_power.h"
#include "saver/monitor_layout.h"

// The monitors to cover, the primary first (see SaverMonitors). On a system
// without the multi-monitor functions (Windows 95, NT 4) the one screen.
std::vector<vermix::MonitorArea> ListSaverMonitors();

// Asks for the display's power broadcasts (WM_POWERBROADCAST with
// PBT_POWERSETTINGCHANGE) to a top-level window, where the system has them.
// Null where it has not (before Vista): the saver then runs as it always did.
HANDLE WatchDisplayPower(HWND window);

// Ends what WatchDisplayPower asked for; null is ignored.
void StopWatchingDisplayPower(HANDLE notification);

// What a WM_POWERBROADCAST message says about the display.
vermix::DisplayPower DisplayPowerIn(WPARAM wParam, LPARAM lParam);
