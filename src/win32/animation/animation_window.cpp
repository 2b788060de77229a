// The animation in a saver window: the desktop (or black) captured into a
// back buffer at creation, the colony stepped on every timer tick with only
// the changed areas put on the window, the current picture painted back on
// WM_PAINT, and the run-mode handlers that drive the windows: one in the
// preview, one per monitor in the full-screen saver.
#include <windows.h>
#include <mmsystem.h>

#include <memory>
#include <new>
#include <vector>

#include "core/animation.h"
#include "host/message_table.h"
#include "host/monitors.h"
#include "host/saver_host.h"
#include "host/system_library.h"
#include "animation/back_buffer.h"
#include "animation/run_modes.h"

namespace {

constexpr UINT_PTR kTimerId = 5;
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
    // One window plays the sounds: several would cut each other off.
    bool playsSound = false;
    long long tickLimit = 0;
    long long ticks = 0;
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

// Makes the field's picture and the colony. When memory runs out the window
// stays up without an animation (black, or the picture), and input still
// ends it.
void StartField(HWND window, AnimationWindow& state) {
    int width = state.area.right - state.area.left, height = state.area.bottom - state.area.top;
    if (state.preview) {
        RECT client{};
        GetClientRect(window, &client);
        width = client.right;
        height = client.bottom;
    }
    const HDC screen = GetDC(nullptr);
    const bool created =
        CreateBackBuffer(state.buffer, width, height, FieldPicture{state.settings.Desktop, screen, state.area});
    ReleaseDC(nullptr, screen);
    if (!created) return;
    try {
        vermix::FixedClock clock(state.seed);
        Play(state, vermix::StartAnimation(state.animation, width, height, state.settings, clock));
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
    return DefaultSaverProc(window, WM_CREATE, wParam, lParam);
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
    // Also after WM_DESTROY, when the texture and the buffer are gone.
    if (vermix::IsAnimationReleased(state.animation)) return 0;
    if (state.tickLimit > 0 && state.ticks >= state.tickLimit) return 0;
    const int sound = vermix::TickAnimation(state.animation, SurfaceForDrawing(state.buffer));
    ++state.ticks;
    PresentChanges(state.buffer, window);
    Play(state, sound);
    return 0;
}

LRESULT OnDestroy(HWND window, WPARAM wParam, LPARAM lParam) {
    AnimationWindow& state = *StateOf(window);
    vermix::ReleaseAnimation(state.animation);
    ReleaseBackBuffer(state.buffer);
    return DefaultSaverProc(window, WM_DESTROY, wParam, lParam);
}

constexpr MessageHandler<LRESULT> kHandlers[] = {
    {WM_CREATE, OnCreate},     {WM_ERASEBKGND, OnEraseBackground}, {WM_PAINT, OnPaint},
    {WM_TIMER, OnTimer},       {WM_DESTROY, OnDestroy},
};

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) return OnNcCreate(window, wParam, lParam);
    // Messages before WM_NCCREATE find no state: they are the host's.
    if (StateOf(window) != nullptr) {
        if (const auto* handler = FindHandler(kHandlers, message)) return handler->handle(window, wParam, lParam);
    }
    return DefaultSaverProc(window, message, wParam, lParam);
}

void RunMessageLoop() {
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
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
    if (CreateSaverWindow(parent, kClassName, SaverWindowProc, nullptr, state.area, &state) == nullptr) return;
    RunMessageLoop();
}

void RunSaver(const AnimationRun& run) {
    const HWND previousForeground = GetForegroundWindow();
    const std::vector<vermix::MonitorArea> monitors = ListSaverMonitors();
    const std::uint32_t reading = run.clock.MillisecondsOfDay();
    std::vector<std::unique_ptr<AnimationWindow>> windows;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const vermix::MonitorArea& m = monitors[i];
        auto state = std::make_unique<AnimationWindow>();
        state->settings = run.settings;
        state->area = RECT{m.left, m.top, m.left + m.width, m.top + m.height};
        state->seed = vermix::MonitorSeed(reading, i);
        state->playsSound = i == 0;
        state->tickLimit = run.tickLimit;
        const HWND window = CreateSaverWindow(nullptr, kClassName, SaverWindowProc,
                                              static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), state->area,
                                              state.get());
        // Without the primary's window there is no saver; another monitor's
        // that fails is left as it is.
        if (window == nullptr && i == 0) return;
        windows.push_back(std::move(state));
    }
    UINT scratch = 0;
    SystemParametersInfoA(kSpiScreenSaverRunning, 1, &scratch, 0);
    RunMessageLoop();
    SystemParametersInfoA(kSpiScreenSaverRunning, 0, &scratch, 0);
    ShowCursor(TRUE);
    SetForegroundWindow(previousForeground);
}
