#include "settings/dialogs.h"

// Placeholder until the settings dialog arrives: does nothing.
void RunConfigure(HINSTANCE, HWND, vermix::SaverSettings&, vermix::Registry&) {}
