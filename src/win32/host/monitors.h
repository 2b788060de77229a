// The monitors the system reports, on any Windows from 95 on.
#pragma once

#include <vector>

#include "saver/monitor_layout.h"

// The monitors to cover, the primary first (see SaverMonitors). On a system
// without the multi-monitor functions (Windows 95, NT 4) the one screen.
std::vector<vermix::MonitorArea> ListSaverMonitors();
