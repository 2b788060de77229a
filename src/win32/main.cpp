// The saver's entry: one instance only, the command line, the settings, then
// exactly one run-mode handler; when it returns the process ends.
#include <windows.h>

#include "animation/animation_window.h"
#include "core/system_clock.h"
#include "host/change_password.h"
#include "host/saver_host.h"
#include "host/system_library.h"
#include "saver/command_line.h"
#include "saver/settings_store.h"
#include "settings/dialogs.h"
#include "settings/win32_registry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Before anything can load a DLL by name.
    LimitDllSearchToSystem();
    InitSaverHost(instance);

    // Another copy in any mode, whatever it is doing, means this one quits.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Screensaver_%G^H&J*K(:");
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return 0;
    }

    const vermix::StartupValues startup = vermix::ParseSaverCommandLine(
        GetCommandLineA(), [] { return reinterpret_cast<std::intptr_t>(GetForegroundWindow()); });
    const HWND parent = reinterpret_cast<HWND>(startup.parentWindow);

    vermix::Win32Registry registry;
    vermix::SaverSettings settings;
    vermix::LoadSettings(registry, settings);
    vermix::SystemClock clock;

    switch (startup.mode) {
        case vermix::RunMode::Configure:
            RunConfigure(instance, parent, settings, registry);
            break;
        case vermix::RunMode::ChangePassword:
            ChangePassword(parent);
            break;
        case vermix::RunMode::Preview:
            RunPreview(parent, AnimationRun{settings, clock});
            break;
        case vermix::RunMode::Saver:
            RunSaver(AnimationRun{settings, clock});
            break;
        case vermix::RunMode::None:
            break;
    }
    return 0;
}
