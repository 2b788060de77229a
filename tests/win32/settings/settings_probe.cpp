// Drives the saver's settings dialog from outside, as a user would see it:
// starts the saver, finds its dialogs among the top-level windows, reads the
// radio buttons and owners, presses buttons, and prints one line per finding
// on stdout for the test script to compare.
//
//   settings_probe ACTION...
//
//   window          create a visible top-level window of our own and make it
//                   the foreground window; prints "window H"
//   other           create a second window and make it the foreground
//                   window instead; owners print it as "other"
//   record FILE ARG...  append the ARGs as one line to FILE and end (used as
//                   the registered browser, to see which page is opened)
//   start CMDLINE   start a process; "%W" in CMDLINE becomes our window's
//                   handle in decimal
//   dialog          wait for the started process's settings dialog; prints
//                   "owner self|none|H", "enabled-owner 0|1", "checked ID ID ID"
//   checked         prints "checked ID ID ID" again
//   click ID        clicks a control of the settings dialog (sent, so done
//                   when it returns)
//   press ID        the same, posted (for buttons that open a modal box)
//   about           wait for the about box; prints "about-owner settings|H"
//                   and "settings-enabled 0|1"
//   about-click ID  clicks a control of the about box, expecting it to close;
//                   prints as status
//   about-press ID  clicks a control of the about box, nothing printed
//   status          prints "about-open 0|1", "settings-open 0|1" and
//                   "settings-enabled 0|1"
//   close           post WM_CLOSE to the settings dialog
//   about-close     post WM_CLOSE to the about box; prints as status
//   about-sysclose  post the system menu's Close to the about box; the same
//   volatile-key PATH  create PATH under HKEY_CURRENT_USER as a volatile key
//                   (gone when the registry server ends); a key of the
//                   normal, lasting kind cannot be created under it, which
//                   is how the tests make the settings key unwritable
//   message         wait for a message box of the started process (another
//                   dialog titled "Vermix2001"); prints "message TEXT" with
//                   its text on one line, then presses its OK and prints
//                   the status as "status" does
//   hold PATH       print "running 0|1" (whether the started process is still
//                   running), then "holding", and wait until the file PATH
//                   exists (the test script types keys or takes a screenshot)
//   wait-exit       wait for the started process to end; prints "exit CODE"
//                   and, when we have a window, "window-enabled 0|1"
//   sleep MS
//
// Any wait that runs out prints "timeout WHAT" and ends with exit code 2
// (the started process is then terminated, so nothing is left behind).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What a dialog does in a moment on a quiet machine; long enough to hold
// while other work keeps both cores busy.
constexpr DWORD kWaitMs = 30000;

struct Probe {
    HWND window = nullptr;
    HWND other = nullptr;
    PROCESS_INFORMATION process{};
    bool started = false;
    HWND settings = nullptr;
    HWND about = nullptr;
};

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void Fail(Probe& probe, const std::string& what) {
    Say("timeout " + what);
    if (probe.started) TerminateProcess(probe.process.hProcess, 3);
    std::exit(2);
}

std::string Handle(HWND hwnd) { return std::to_string(reinterpret_cast<INT_PTR>(hwnd)); }

LRESULT CALLBACK OwnerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Lets our own window process its messages while we wait.
void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(20);
    } while (GetTickCount() - start < ms);
}

struct DialogSearch {
    DWORD processId;
    HWND exclude;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64] = {};
    char title[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    GetWindowTextA(hwnd, title, sizeof title);
    if (pid == search->processId && hwnd != search->exclude && IsWindowVisible(hwnd) &&
        std::string(cls) == "#32770" && std::string(title) == "Vermix2001") {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The started process's visible dialog titled "Vermix2001", other than `exclude`.
HWND WaitForDialog(Probe& probe, HWND exclude, const char* what) {
    if (!probe.started) Fail(probe, std::string(what) + " (nothing started)");
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kWaitMs) {
        DialogSearch search{probe.process.dwProcessId, exclude, nullptr};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            Pump(200);  // let it finish WM_INITDIALOG and show itself
            return search.found;
        }
        Pump(50);
    }
    Fail(probe, what);
}

void SayChecked(HWND dialog) {
    std::string line = "checked";
    for (int id : {101, 102, 201, 202, 301, 302}) {
        DWORD_PTR state = 0;
        SendMessageTimeoutA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0, SMTO_NORMAL, 5000, &state);
        if (state == BST_CHECKED) line.append(" ").append(std::to_string(id));
    }
    Say(line);
}

void SayOwner(const Probe& probe, const char* label, HWND owner) {
    if (owner == nullptr) {
        Say(std::string(label) + " none");
    } else if (owner == probe.window) {
        Say(std::string(label) + " self");
    } else if (owner == probe.other) {
        Say(std::string(label) + " other");
    } else if (owner == probe.settings) {
        Say(std::string(label) + " settings");
    } else {
        Say(std::string(label) + " " + Handle(owner));
    }
}

void Click(Probe& probe, HWND dialog, int id, bool wait) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) Fail(probe, "control " + std::to_string(id));
    if (wait) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(control, BM_CLICK, 0, 0, SMTO_NORMAL, kWaitMs, &ignored);
    } else {
        PostMessageA(control, BM_CLICK, 0, 0);
    }
}

// Waits for the about box to be gone after it was ended.
void WaitAboutGone(const Probe& probe) {
    const DWORD start = GetTickCount();
    while (IsWindow(probe.about) && GetTickCount() - start < kWaitMs) Pump(50);
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
    char cls[32] = {};
    char text[1024] = {};
    GetClassNameA(child, cls, sizeof cls);
    GetWindowTextA(child, text, sizeof text);
    if (lstrcmpiA(cls, "Static") == 0 && text[0] != '\0') {
        auto* line = reinterpret_cast<std::string*>(param);
        for (const char* c = text; *c; ++c) line->push_back(*c == '\r' || *c == '\n' ? ' ' : *c);
    }
    return TRUE;
}

void CreateVolatileKey(Probe& probe, const std::string& path) {
    HKEY key = nullptr;
    const LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) Fail(probe, "volatile key (" + std::to_string(result) + ")");
    RegCloseKey(key);
    Say("volatile-key " + path);
}

void SayDialogs(const Probe& probe);

void AnswerMessageBox(Probe& probe) {
    const HWND box = WaitForDialog(probe, probe.settings, "message");
    std::string text;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&text));
    Say("message " + text);
    Click(probe, box, IDOK, false);
    for (int i = 0; i < 60 && IsWindow(box); ++i) Pump(50);
    SayDialogs(probe);
}

void SayDialogs(const Probe& probe) {
    Say(std::string("about-open ") + (IsWindow(probe.about) ? "1" : "0"));
    Say(std::string("settings-open ") + (IsWindowVisible(probe.settings) ? "1" : "0"));
    Say(std::string("settings-enabled ") + (IsWindowEnabled(probe.settings) ? "1" : "0"));
}

// A plain white top-level window, made the foreground window.
HWND CreateForegroundWindow(const char* title, DWORD style, int x, int y, int width, int height) {
    static const char* const kClass = "VermixProbeWindow";
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
        registered = true;
    }
    HWND hwnd = CreateWindowExA(0, kClass, title, style | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    SetForegroundWindow(hwnd);
    Pump(300);
    return hwnd;
}

void CreateOwnWindow(Probe& probe) {
    probe.window = CreateForegroundWindow("probe owner", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240);
    Say("window " + Handle(probe.window));
    SayOwner(probe, "foreground", GetForegroundWindow());
}

void CreateOtherWindow(Probe& probe) {
    probe.other = CreateForegroundWindow("probe other", WS_OVERLAPPEDWINDOW, 400, 0, 320, 240);
    SayOwner(probe, "foreground", GetForegroundWindow());
}

void Record(int argc, char** argv, int first) {
    if (first >= argc) return;
    if (FILE* out = std::fopen(argv[first], "a")) {
        for (int i = first + 1; i < argc; ++i) std::fprintf(out, i + 1 < argc ? "%s " : "%s\n", argv[i]);
        std::fclose(out);
    }
}

void Start(Probe& probe, std::string commandLine) {
    for (std::size_t at = commandLine.find("%W"); at != std::string::npos; at = commandLine.find("%W")) {
        commandLine = commandLine.substr(0, at) + Handle(probe.window) + commandLine.substr(at + 2);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &probe.process)) {
        Say("start-failed " + std::to_string(GetLastError()));
        std::exit(2);
    }
    probe.started = true;
}

void WaitExit(Probe& probe) {
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(probe.process.hProcess, 0) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > kWaitMs) Fail(probe, "exit");
        Pump(50);
    }
    DWORD code = 0;
    GetExitCodeProcess(probe.process.hProcess, &code);
    Say("exit " + std::to_string(code));
    if (probe.window) Say(std::string("window-enabled ") + (IsWindowEnabled(probe.window) ? "1" : "0"));
}

void Hold(Probe& probe, const std::string& path) {
    if (probe.started) {
        Say(std::string("running ") + (WaitForSingleObject(probe.process.hProcess, 0) == WAIT_TIMEOUT ? "1" : "0"));
    }
    Say("holding");
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > kWaitMs) Fail(probe, "hold");
        Pump(50);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Probe probe;
    for (int i = 1; i < argc; ++i) {
        const std::string action = argv[i];
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                Say("missing argument to " + action);
                std::exit(2);
            }
            return argv[++i];
        };
        if (action == "window") {
            CreateOwnWindow(probe);
        } else if (action == "other") {
            CreateOtherWindow(probe);
        } else if (action == "record") {
            Record(argc, argv, i + 1);
            return 0;
        } else if (action == "start") {
            Start(probe, next());
        } else if (action == "dialog") {
            probe.settings = WaitForDialog(probe, nullptr, "dialog");
            const HWND owner = GetWindow(probe.settings, GW_OWNER);
            SayOwner(probe, "owner", owner);
            if (owner) Say(std::string("enabled-owner ") + (IsWindowEnabled(owner) ? "1" : "0"));
            SayChecked(probe.settings);
        } else if (action == "checked") {
            SayChecked(probe.settings);
        } else if (action == "click" || action == "press") {
            Click(probe, probe.settings, std::atoi(next().c_str()), action == "click");
        } else if (action == "about") {
            probe.about = WaitForDialog(probe, probe.settings, "about");
            SayOwner(probe, "about-owner", GetWindow(probe.about, GW_OWNER));
            Say(std::string("settings-enabled ") + (IsWindowEnabled(probe.settings) ? "1" : "0"));
        } else if (action == "about-click") {
            Click(probe, probe.about, std::atoi(next().c_str()), true);
            WaitAboutGone(probe);
            SayDialogs(probe);
        } else if (action == "about-press") {
            Click(probe, probe.about, std::atoi(next().c_str()), true);
        } else if (action == "close") {
            PostMessageA(probe.settings, WM_CLOSE, 0, 0);
        } else if (action == "about-close" || action == "about-sysclose") {
            if (action == "about-close") {
                PostMessageA(probe.about, WM_CLOSE, 0, 0);
            } else {
                PostMessageA(probe.about, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            WaitAboutGone(probe);
            SayDialogs(probe);
        } else if (action == "status") {
            SayDialogs(probe);
        } else if (action == "volatile-key") {
            CreateVolatileKey(probe, next());
        } else if (action == "message") {
            AnswerMessageBox(probe);
        } else if (action == "hold") {
            Hold(probe, next());
        } else if (action == "wait-exit") {
            WaitExit(probe);
        } else if (action == "sleep") {
            Pump(static_cast<DWORD>(std::atoi(next().c_str())));
        } else {
            Say("unknown action " + action);
            return 2;
        }
    }
    return 0;
}
