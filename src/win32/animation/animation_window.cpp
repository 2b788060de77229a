// The animation in a saver window: the desktop (or black) captured into a
// back buffer at creation, the colony stepped on every timer tick with only
// the changed areas put on the window, the current picture painted back on
// WM_PAINT, and the run-mode handlers that drive the windows: one in the
// preview, one per monitor in the full-screen saver.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/animation.h"
#include "host/message_table.h"
#include "host/monitors.h"
#include "host/saver_host.h"
#include "host/system_library.h"
#include "animation/back_buffer.h"
#include "animation/animation_window.h"

namespace {

constexpr UINT_PTR kTimerId = 5;
// Posted to the thread when the system says the displays changed: the
// monitors are looked at again outside any window's procedure, since a
// window may have to go.
constexpr UINT kCheckMonitors = WM_APP + 1;
constexpr UINT kSpiScreenSaverRunning = 97;  // SPI_SCREENSAVERRUNNING
constexpr const char* kClassName = "screensaver";

// Everything one window's procedure keeps between messages. The run-mode
// handler owns it; the window finds it through its user data.
struct AnimationWindow {
    vermix::SaverSettings settings;
    bool preview = false;
    // What the field shows at the start; in the full-screen saver also the
    // monitor the window covers.
    RECT area{};
    std::uint32_t seed = 0;
    // The full-screen saver's: the monitor as it was when the window was
    // placed, and the index its colony is seeded for.
    vermix::CoveredMonitor monitor;
    HWND handle = nullptr;
    // One window plays the sounds: several would cut each other off.
    bool playsSound = false;
    long long tickLimit = 0;
    long long ticks = 0;
    void (*tickObserver)(HWND) = nullptr;
    // The looping sound this colony last started, to start it again when
    // the display comes back.
    int sound = 0;
    // The display is off: no timer, no steps, no drawing, no sound.
    bool displayOff = false;
    HANDLE powerNotification = nullptr;
    BackBuffer buffer;
    vermix::Animation animation;
};

AnimationWindow* StateOf(HWND window) {
    return reinterpret_cast<AnimationWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

using PlaySoundFn = BOOL(WINAPI*)(LPCSTR, HMODULE, DWORD);

// winmm comes from the system folder, once, at the first sound, and stays:
// a looping sound plays on in its thread. Without it the saver is silent.
PlaySoundFn SystemPlaySound() {
    static const PlaySoundFn play = FindFunction<PlaySoundFn>(LoadSystemLibrary("winmm.dll"), "PlaySoundA");
    return play;
}

void Play(const AnimationWindow& state, int sound) {
    if (sound == 0 || !state.playsSound) return;
    if (const PlaySoundFn play = SystemPlaySound())
        play(MAKEINTRESOURCEA(sound), TheSaverHost().instance, SND_RESOURCE | SND_ASYNC | SND_LOOP);
}

void ChangeSound(AnimationWindow& state, int sound) {
    if (sound == 0) return;
    state.sound = sound;
    if (!state.displayOff) Play(state, sound);
}

// A looping sound would go on while the display is off.
void Silence(const AnimationWindow& state) {
    if (!state.playsSound || state.sound == 0) return;
    if (const PlaySoundFn play = SystemPlaySound()) play(nullptr, nullptr, 0);
}

// Makes the field's picture and the colony. When memory runs out the window
// stays up without an animation (black, or the picture), and input still
// ends it.
void StartField(HWND window, AnimationWindow& state, vermix::ChangeTrackingSurface* kept = nullptr) {
    int width = state.area.right - state.area.left, height = state.area.bottom - state.area.top;
    if (state.preview) {
        RECT client{};
        GetClientRect(window, &client);
        width = client.right;
        height = client.bottom;
    }
    const HDC screen = GetDC(nullptr);
    const bool created =
        CreateBackBuffer(state.buffer, width, height, FieldPicture{state.settings.Desktop, screen, state.area, kept});
    ReleaseDC(nullptr, screen);
    if (!created) return;
    try {
        vermix::FixedClock clock(state.seed);
        ChangeSound(state, vermix::StartAnimation(state.animation, width, height, state.settings, clock));
    } catch (const std::bad_alloc&) {
        vermix::ReleaseAnimation(state.animation);
    }
}

LRESULT OnNcCreate(HWND window, WPARAM wParam, LPARAM lParam) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    return DefaultSaverProc(window, WM_NCCREATE, wParam, lParam);
}

LRESULT OnCreate(HWND window, WPARAM wParam, LPARAM lParam) {
    AnimationWindow& state = *StateOf(window);
    StartField(window, state);
    SetTimer(window, kTimerId, static_cast<UINT>(vermix::TickMilliseconds(state.preview)), nullptr);
    // The preview lives inside the display settings, which are seen only
    // with the display on.
    if (!state.preview) state.powerNotification = WatchDisplayPower(window);
    return DefaultSaverProc(window, WM_CREATE, wParam, lParam);
}

void PauseForDisplay(HWND window, AnimationWindow& state) {
    if (state.displayOff) return;
    state.displayOff = true;
    KillTimer(window, kTimerId);
    Silence(state);
}

void ResumeWithDisplay(HWND window, AnimationWindow& state) {
    if (!state.displayOff) return;
    state.displayOff = false;
    // A timer started afresh ticks a whole period from now: nothing is owed
    // for the time the display was off, so there is no burst of ticks.
    SetTimer(window, kTimerId, static_cast<UINT>(vermix::TickMilliseconds(state.preview)), nullptr);
    if (!vermix::IsAnimationReleased(state.animation)) Play(state, state.sound);
}

LRESULT OnPowerBroadcast(HWND window, WPARAM wParam, LPARAM lParam) {
    AnimationWindow& state = *StateOf(window);
    switch (state.preview ? vermix::DisplayPower::Unknown : DisplayPowerIn(wParam, lParam)) {
        case vermix::DisplayPower::Off:
            PauseForDisplay(window, state);
            return TRUE;
        case vermix::DisplayPower::On:
            ResumeWithDisplay(window, state);
            return TRUE;
        case vermix::DisplayPower::Unknown:
            break;
    }
    return DefaultSaverProc(window, WM_POWERBROADCAST, wParam, lParam);
}

// The picture is painted whole from the buffer: erasing first would only
// make it flicker.
LRESULT OnEraseBackground(HWND window, WPARAM wParam, LPARAM lParam) {
    if (StateOf(window)->buffer.dc != nullptr) return 1;
    return DefaultSaverProc(window, WM_ERASEBKGND, wParam, lParam);
}

LRESULT OnPaint(HWND window, WPARAM, LPARAM) {
    const AnimationWindow& state = *StateOf(window);
    PAINTSTRUCT paint{};
    const HDC target = BeginPaint(window, &paint);
    if (state.buffer.dc != nullptr) PaintFromBuffer(state.buffer, target, paint.rcPaint);
    EndPaint(window, &paint);
    return 0;
}

LRESULT OnTimer(HWND window, WPARAM, LPARAM) {
    AnimationWindow& state = *StateOf(window);
    // Also after WM_DESTROY, when the texture and the buffer are gone; and a
    // tick already queued when the display went off.
    if (vermix::IsAnimationReleased(state.animation) || state.displayOff) return 0;
    if (state.tickLimit > 0 && state.ticks >= state.tickLimit) return 0;
    const int sound = vermix::TickAnimation(state.animation, SurfaceForDrawing(state.buffer));
    ++state.ticks;
    PresentChanges(state.buffer, window);
    ChangeSound(state, sound);
    if (state.tickObserver != nullptr) state.tickObserver(window);
    return 0;
}

LRESULT OnDestroy(HWND window, WPARAM wParam, LPARAM lParam) {
    AnimationWindow& state = *StateOf(window);
    vermix::ReleaseAnimation(state.animation);
    ReleaseBackBuffer(state.buffer);
    StopWatchingDisplayPower(state.powerNotification);
    state.powerNotification = nullptr;
    return DefaultSaverProc(window, WM_DESTROY, wParam, lParam);
}

LRESULT OnDisplayChange(HWND window, WPARAM wParam, LPARAM lParam) {
    if (!StateOf(window)->preview) PostThreadMessageA(GetCurrentThreadId(), kCheckMonitors, 0, 0);
    return DefaultSaverProc(window, WM_DISPLAYCHANGE, wParam, lParam);
}

// Its own monitor's scale changed. The suggested rectangle is not taken:
// each window lies exactly at its monitor, in pixels, which the check finds.
LRESULT OnDpiChanged(HWND window, WPARAM wParam, LPARAM lParam) {
    if (StateOf(window)->preview) return DefaultSaverProc(window, WM_DPICHANGED, wParam, lParam);
    PostThreadMessageA(GetCurrentThreadId(), kCheckMonitors, 0, 0);
    return 0;
}

constexpr MessageHandler<LRESULT> kHandlers[] = {
    {WM_CREATE, OnCreate},     {WM_ERASEBKGND, OnEraseBackground}, {WM_PAINT, OnPaint},
    {WM_TIMER, OnTimer},       {WM_DESTROY, OnDestroy},            {WM_POWERBROADCAST, OnPowerBroadcast},
    {WM_DISPLAYCHANGE, OnDisplayChange}, {WM_DPICHANGED, OnDpiChanged},
};

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) return OnNcCreate(window, wParam, lParam);
    // Messages before WM_NCCREATE find no state: they are the host's.
    if (StateOf(window) != nullptr) {
        if (const auto* handler = FindHandler(kHandlers, message)) return handler->handle(window, wParam, lParam);
    }
    return DefaultSaverProc(window, message, wParam, lParam);
}

// The full-screen saver's windows, one per monitor, as the monitors come
// and go.
struct SaverRun {
    const AnimationRun& run;
    // The one clock reading every colony's seed comes from.
    std::uint32_t reading = 0;
    std::vector<std::unique_ptr<AnimationWindow>> windows;
    UINT_PTR checkTimer = 0;
};

RECT RectOf(const vermix::MonitorArea& m) { return RECT{m.left, m.top, m.left + m.width, m.top + m.height}; }

// A window over a monitor with its own colony; false when it cannot be made.
bool OpenMonitorWindow(SaverRun& saver, const vermix::CoveredMonitor& monitor, bool playsSound) {
    auto state = std::make_unique<AnimationWindow>();
    state->settings = saver.run.settings;
    state->area = RectOf(monitor.area);
    state->monitor = monitor;
    state->seed = vermix::MonitorSeed(saver.reading, monitor.index);
    state->playsSound = playsSound;
    state->tickLimit = saver.run.tickLimit;
    state->tickObserver = saver.run.tickObserver;
    state->handle = CreateSaverWindow(nullptr, kClassName, SaverWindowProc,
                                      static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), state->area, state.get());
    if (state->handle == nullptr) return false;
    saver.windows.push_back(std::move(state));
    return true;
}

// The monitor changed size or place: the window follows it, and its colony
// starts over for the new size, over the picture it showed.
void MoveMonitorWindow(AnimationWindow& state, const vermix::MonitorArea& now) {
    state.monitor.area = now;
    state.area = RectOf(now);
    SetWindowPos(state.handle, HWND_TOPMOST, now.left, now.top, now.width, now.height, SWP_NOACTIVATE);
    BackBuffer old = std::exchange(state.buffer, BackBuffer{});
    vermix::ReleaseAnimation(state.animation);
    StartField(state.handle, state, old.surface.get());
    ReleaseBackBuffer(old);
    InvalidateRect(state.handle, nullptr, FALSE);
}

void CloseMonitorWindow(SaverRun& saver, std::size_t position) {
    const AnimationWindow& state = *saver.windows[position];
    const bool hadKeyboard = GetForegroundWindow() == state.handle;
    Silence(state);
    CloseSaverWindow(state.handle);
    saver.windows.erase(saver.windows.begin() + static_cast<std::ptrdiff_t>(position));
    // Keys must still reach a saver window, not whatever the system would
    // activate next.
    if (hadKeyboard && !saver.windows.empty()) SetForegroundWindow(saver.windows.front()->handle);
}

// Looks at the monitors again and makes the windows follow: a new monitor
// gets a window, a gone one loses its own, a changed one's window follows.
// Not while a password is asked for (the prompt's owner could go) nor once
// the saver is closing; the next check catches up.
void CheckMonitors(SaverRun& saver) {
    const SaverHost& host = TheSaverHost();
    if (host.closing || host.asking) return;
    std::vector<vermix::CoveredMonitor> covered;
    for (const auto& w : saver.windows) covered.push_back(w->monitor);
    const vermix::MonitorChanges changes = vermix::PlanMonitorChanges(covered, ListSaverMonitors());
    if (changes.empty()) return;
    for (const auto& [position, now] : changes.move) MoveMonitorWindow(*saver.windows[position], now);
    for (auto i = changes.close.rbegin(); i != changes.close.rend(); ++i) CloseMonitorWindow(saver, *i);
    for (const vermix::CoveredMonitor& monitor : changes.open) OpenMonitorWindow(saver, monitor, false);
    // The window that played the sounds may have gone: the first one left
    // takes them over, with the loop its own colony last chose.
    if (!saver.windows.empty() &&
        std::none_of(saver.windows.begin(), saver.windows.end(), [](const auto& w) { return w->playsSound; })) {
        AnimationWindow& first = *saver.windows.front();
        first.playsSound = true;
        if (!first.displayOff) Play(first, first.sound);
    }
}

// Until the quit message. The full-screen saver's loop also takes the
// thread's own messages: the monitor checks.
void RunMessageLoop(SaverRun* saver = nullptr) {
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (saver != nullptr && message.hwnd == nullptr &&
            (message.message == kCheckMonitors ||
             (message.message == WM_TIMER && message.wParam == saver->checkTimer))) {
            CheckMonitors(*saver);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

RECT PrimaryScreen() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace

void RunPreview(HWND parent, const AnimationRun& run) {
    AnimationWindow state;
    state.settings = run.settings;
    state.preview = true;
    // The whole primary screen, shrunk into the preview.
    state.area = PrimaryScreen();
    state.seed = run.clock.MillisecondsOfDay();
    state.playsSound = true;
    state.tickLimit = run.tickLimit;
    state.tickObserver = run.tickObserver;
    if (CreateSaverWindow(parent, kClassName, SaverWindowProc, nullptr, state.area, &state) == nullptr) return;
    RunMessageLoop();
}

void RunSaver(const AnimationRun& run) {
    const HWND previousForeground = GetForegroundWindow();
    SaverRun saver{run, run.clock.MillisecondsOfDay(), {}, 0};
    const std::vector<vermix::MonitorArea> monitors = ListSaverMonitors();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // Without the primary's window there is no saver; another monitor's
        // that fails is left as it is.
        if (!OpenMonitorWindow(saver, {monitors[i], i}, i == 0) && i == 0) return;
    }
    // Windows says when the displays change; Wine does not, so they are
    // also looked at now and then.
    if (run.monitorCheckMilliseconds > 0)
        saver.checkTimer = SetTimer(nullptr, 0, static_cast<UINT>(run.monitorCheckMilliseconds), nullptr);
    UINT scratch = 0;
    SystemParametersInfoA(kSpiScreenSaverRunning, 1, &scratch, 0);
    RunMessageLoop(&saver);
    SystemParametersInfoA(kSpiScreenSaverRunning, 0, &scratch, 0);
    ShowCursor(TRUE);
    SetForegroundWindow(previousForeground);
}
