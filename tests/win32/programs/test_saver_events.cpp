// Runs the full-screen saver from the saver's own units in this process and
// delivers to its windows, on command, what the system sends when the
// display sleeps or the monitors change: for systems (and Wine) where the
// test cannot make the system send it. One command a line on standard
// input, one line of answer each on standard output:
//   display off|on|dimmed   the console display state broadcast (Windows 8 on)
//   monitor off|on          the monitor power broadcast (Vista and 7)
//   other off               a broadcast of another power setting
//   short off               a display state broadcast without its value
//   displaychange           WM_DISPLAYCHANGE
//   ticks                   (no action)
// each answered "ticks N": the ticks drawn so far by all its windows, once
// the windows have handled the message; and
//   windows                 "windows N" and each window's rectangle
//                           "left,top,right,bottom"
//   test_saver_events SEED [turbo] [black] [sound] [no-poll]
// no-poll: the saver looks at the monitors only on the messages.
// It ends like the saver, on input.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "animation/animation_window.h"
#include "host/saver_host.h"

namespace {

constexpr UINT kCommand = WM_APP + 7;
long long ticksDrawn = 0;

void CountTick(HWND) { ++ticksDrawn; }

// Written out here rather than taken from the saver, so that a wrong
// constant there shows.
constexpr GUID kConsoleDisplayState{0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
constexpr GUID kMonitorPowerOn{0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};
constexpr GUID kPowerSchemePersonality{0x245d8541, 0x3943, 0x4422, {0xb0, 0x25, 0x13, 0xa7, 0x84, 0xf6, 0x79, 0xb7}};

void SendToSaverWindows(UINT message, WPARAM wParam, LPARAM lParam) {
    // A copy: a window may come or go while the message is handled.
    const auto windows = TheSaverHost().windows;
    for (const SaverHost::Window& w : windows) SendMessageA(w.handle, message, wParam, lParam);
}

bool Broadcast(const GUID& setting, const char* value, bool withValue) {
    DWORD state = 0;
    if (std::strcmp(value, "on") == 0) state = 1;
    else if (std::strcmp(value, "dimmed") == 0) state = 2;
    else if (std::strcmp(value, "off") != 0) return false;
    // The setting's data follows the header, as the system lays it out.
    struct {
        POWERBROADCAST_SETTING header;
        DWORD rest[3];
    } broadcast{};
    broadcast.header.PowerSetting = setting;
    broadcast.header.DataLength = withValue ? sizeof state : 0;
    std::memcpy(broadcast.header.Data, &state, sizeof state);
    SendToSaverWindows(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&broadcast));
    return true;
}

void EndAnswer() {
    std::printf("\n");
    std::fflush(stdout);
}

void RunCommand(const char* command) {
    char word[32] = "", value[32] = "";
    std::sscanf(command, "%31s %31s", word, value);
    bool known = true;
    if (std::strcmp(word, "display") == 0) known = Broadcast(kConsoleDisplayState, value, true);
    else if (std::strcmp(word, "monitor") == 0) known = Broadcast(kMonitorPowerOn, value, true);
    else if (std::strcmp(word, "other") == 0) known = Broadcast(kPowerSchemePersonality, value, true);
    else if (std::strcmp(word, "short") == 0) known = Broadcast(kConsoleDisplayState, value, false);
    else if (std::strcmp(word, "displaychange") == 0)
        SendToSaverWindows(WM_DISPLAYCHANGE, 32,
                           MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    else if (std::strcmp(word, "windows") == 0) {
        std::printf("windows %u", static_cast<unsigned>(TheSaverHost().windows.size()));
        for (const SaverHost::Window& w : TheSaverHost().windows) {
            RECT r{};
            GetWindowRect(w.handle, &r);
            std::printf(" %ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
        }
        EndAnswer();
        return;
    } else known = std::strcmp(word, "ticks") == 0;
    if (known) std::printf("ticks %lld", ticksDrawn);
    else std::printf("unknown command: %s", command);
    EndAnswer();
}

// On the saver's thread, as the system's own messages are.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCommand) {
        RunCommand(reinterpret_cast<const char*>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

DWORD WINAPI ReadCommands(void* control) {
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        line[std::strcspn(line, "\r\n")] = '\0';
        SendMessageA(static_cast<HWND>(control), kCommand, 0, reinterpret_cast<LPARAM>(line));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: test_saver_events SEED [turbo] [black] [sound] [no-poll]\n");
        return 2;
    }
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    InitSaverHost(instance);
    vermix::SaverSettings settings;
    // no-poll: the monitors are looked at only when a message says they changed.
    bool noPolling = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "turbo") == 0) settings.Turbo = true;
        if (std::strcmp(argv[i], "black") == 0) settings.Desktop = false;
        if (std::strcmp(argv[i], "sound") == 0) settings.Sound = true;
        if (std::strcmp(argv[i], "no-poll") == 0) noPolling = true;
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ControlProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "vermix_test_saver_events";
    RegisterClassA(&windowClass);
    const HWND control = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         instance, nullptr);
    if (control == nullptr) return 1;
    CloseHandle(CreateThread(nullptr, 0, ReadCommands, control, 0, nullptr));

    vermix::FixedClock clock(static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)));
    AnimationRun run{settings, clock};
    run.tickObserver = CountTick;
    if (noPolling) run.monitorCheckMilliseconds = 0;
    RunSaver(run);
    return 0;
}
