// Run mode Configure: the settings dialog, which saves the options on OK, and
// its about box.
#pragma once

#include <windows.h>

#include "core/settings.h"
#include "saver/settings_store.h"

void RunConfigure(HINSTANCE instance, HWND owner, vermix::SaverSettings& settings, vermix::Registry& registry);
