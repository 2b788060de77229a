// The animation in a saver window: the desktop (or black) captured at
// creation, the colony stepped on every timer tick, the background painted
// back on WM_PAINT, and the run-mode handlers that drive the window.
#include <windows.h>
#include <mmsystem.h>

#include "core/animation.h"
#include "host/saver_host.h"
#include "vermix2001/gdi_surface.h"
#include "vermix2001/run_modes.h"

namespace {

constexpr UINT_PTR kTimerId = 5;
// 40 ms gives 25 ticks a second full screen; the preview's smaller window ticks every 70 ms, about
// 14 a second.
constexpr UINT kSaverPeriodMs = 40;
constexpr UINT kPreviewPeriodMs = 70;
constexpr UINT kSpiScreenSaverRunning = 97;  // SPI_SCREENSAVERRUNNING
constexpr const char* kClassName = "screensaver";

// Everything the window procedure keeps between messages.
struct AnimationWindow {
    vermix::SaverSettings settings;
    // Set by the run handler before the window is created; CaptureBackground uses it to pick the
    // field size, and OnCreate uses it to pick the timer period.
    bool preview = false;
    std::int32_t fieldWidth = 0, fieldHeight = 0;
    // Owned from WM_CREATE until OnDestroy deletes it and sets it back to null.
    HBITMAP background = nullptr;
    vermix::Animation animation;
    // WM_DESTROY has been handled: ticks and further WM_DESTROYs find
    // nothing to step or free.
    bool destroyed = false;
};

// A single static state. RunPreview and RunSaver fill in settings and preview before the window is
// created, because OnCreate reads them.
AnimationWindow& TheWindow() {
    static AnimationWindow state;
    return state;
}

// A sound id of 0 makes no call, so a sound that is already looping keeps playing; any other id is
// played from the host instance's resources, looping and without blocking.
void Play(int sound) {
    if (sound == 0) return;
    PlaySoundA(MAKEINTRESOURCEA(sound), TheSaverHost().instance, SND_RESOURCE | SND_ASYNC | SND_LOOP);
}

// Full screen, the bitmap is a one-to-one copy of the screen. In preview, the whole screen is
// shrunk by StretchBlt into the client area, for example 1920x1080 into 152x112. With Desktop off,
// the copy is then filled black and keeps the field's size.
void CaptureBackground(HWND window, AnimationWindow& state) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT client{};
    if (state.preview) {
        GetClientRect(window, &client);
        state.fieldWidth = client.right;
        state.fieldHeight = client.bottom;
    } else {
        state.fieldWidth = screenWidth;
        state.fieldHeight = screenHeight;
    }

    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    state.background = CreateCompatibleBitmap(screen, state.fieldWidth, state.fieldHeight);
    const HGDIOBJ previous = SelectObject(memory, state.background);
    if (state.preview) {
        StretchBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, screenWidth, screenHeight, SRCCOPY);
    } else {
        BitBlt(memory, 0, 0, state.fieldWidth, state.fieldHeight, screen, 0, 0, SRCCOPY);
    }
    if (!state.settings.Desktop) {
        const RECT field{0, 0, state.fieldWidth, state.fieldHeight};
        const HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        FillRect(memory, &field, black);
        DeleteObject(black);
    }
    // The memory DC gets its original bitmap back before it is deleted, which leaves the
    // background bitmap free to be selected by WM_PAINT and by each tick.
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

LRESULT OnCreate(HWND window, WPARAM wParam, LPARAM lParam) {
    AnimationWindow& state = TheWindow();
    CaptureBackground(window, state);
    SystemClock clock;
    // The field size has to be set before StartAnimation runs; the sound id it returns starts at
    // once.
    Play(vermix::StartAnimation(state.animation, state.fieldWidth, state.fieldHeight, state.settings, clock));
    SetTimer(window, kTimerId, state.preview ? kPreviewPeriodMs : kSaverPeriodMs, nullptr);
    return DefaultSaverProc(window, WM_CREATE, wParam, lParam);
}

LRESULT OnPaint(HWND window, WPARAM, LPARAM) {
    const AnimationWindow& state = TheWindow();
    PAINTSTRUCT paint{};
    const HDC target = BeginPaint(window, &paint);
    if (state.background != nullptr) {
        const HDC memory = CreateCompatibleDC(target);
        const HGDIOBJ previous = SelectObject(memory, state.background);
        BitBlt(target, 0, 0, state.fieldWidth, state.fieldHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
    }
    EndPaint(window, &paint);
    return 0;
}

// Each tick draws directly onto the window's DC through a GdiSurface, which reads background
// pixels from the captured bitmap; both DCs are released before the tick returns.
LRESULT OnTimer(HWND window, WPARAM, LPARAM) {
    AnimationWindow& state = TheWindow();
    if (state.destroyed) return 0;
    const HDC drawing = GetDC(window);
    const HDC background = CreateCompatibleDC(drawing);
    const HGDIOBJ previous = SelectObject(background, state.background);
    GdiSurface surface(drawing, background);
    Play(vermix::TickAnimation(state.animation, surface));
    SelectObject(background, previous);
    DeleteDC(background);
    ReleaseDC(window, drawing);
    return 0;
}

// Frees the animation and the bitmap; default handling follows whether or not cleanup ran.
LRESULT OnDestroy(HWND window, WPARAM wParam, LPARAM lParam) {
    AnimationWindow& state = TheWindow();
    if (!state.destroyed) {
        state.destroyed = true;
        vermix::ReleaseAnimation(state.animation);
        if (state.background != nullptr) DeleteObject(state.background);
        state.background = nullptr;
    }
    return DefaultSaverProc(window, WM_DESTROY, wParam, lParam);
}

struct Handler {
    UINT message;
    LRESULT (*handle)(HWND, WPARAM, LPARAM);
};

constexpr Handler kHandlers[] = {
    {WM_CREATE, OnCreate},
    {WM_PAINT, OnPaint},
    {WM_TIMER, OnTimer},
    {WM_DESTROY, OnDestroy},
};

// Finds the handler by a linear search of kHandlers; messages not in the table go to the host's
// default saver procedure.
LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    for (const Handler& handler : kHandlers) {
        if (handler.message == message) return handler.handle(window, wParam, lParam);
    }
    return DefaultSaverProc(window, message, wParam, lParam);
}

void RunMessageLoop() {
    MSG message{};
    // A GetMessage error (-1) ends the loop just as WM_QUIT does.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

void RunPreview(HWND parent, const vermix::SaverSettings& settings) {
    AnimationWindow& state = TheWindow();
    state.settings = settings;
    state.preview = true;
    TheSaverHost().saverWindow = CreateSaverWindow(parent, kClassName, SaverWindowProc, nullptr);
    RunMessageLoop();
}

void RunSaver(const vermix::SaverSettings& settings) {
    AnimationWindow& state = TheWindow();
    state.settings = settings;
    state.preview = false;
    // Recorded before the saver window takes the foreground, so that focus can be handed back
    // after the loop ends.
    const HWND previousForeground = GetForegroundWindow();
    TheSaverHost().saverWindow =
        CreateSaverWindow(nullptr, kClassName, SaverWindowProc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    UINT scratch = 0;
    // Marks a saver as running for the length of the loop and clears the mark afterwards; scratch
    // only receives the reported old state.
    SystemParametersInfoA(kSpiScreenSaverRunning, 1, &scratch, 0);
    RunMessageLoop();
    SystemParametersInfoA(kSpiScreenSaverRunning, 0, &scratch, 0);
    ShowCursor(TRUE);
    SetForegroundWindow(previousForeground);
}
