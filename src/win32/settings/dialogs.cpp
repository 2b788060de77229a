// The settings dialog and its about box. Both are modal dialogs from the
// executable's resources; the options change only when OK is pressed, and
// are saved at that moment.
#include "settings/dialogs.h"

#include <shellapi.h>

#include <string>

#include "host/message_table.h"
#include "settings/dialog_ids.h"
#include "vermix_version.h"

namespace {

// Where the about box's ">>" button leads: the maker's address, a build
// setting shared with the installer and the packages.
constexpr const char* kWebAddress = VERMIX_WEB_ADDRESS;

constexpr const char* kDialogTitle = "Vermix2001";

// Shown when OK could not store the choice; the dialog stays open so that
// the user can try again or leave with Cancel.
std::string NotSavedText() {
    return std::string("Your settings could not be saved: Windows refused to write them to the registry "
                       "(HKEY_CURRENT_USER\\") +
           vermix::kSettingsKey + ").\n\nYou can try OK again, or close the settings with Cancel without saving.";
}

// What the settings dialog works on, for its one modal run: handed over as
// the initialisation parameter and kept in the dialog's user data.
struct ConfigureState {
    HINSTANCE instance = nullptr;
    vermix::SaverSettings* settings = nullptr;
    vermix::Registry* registry = nullptr;
};

ConfigureState& StateOf(HWND dialog) {
    return *reinterpret_cast<ConfigureState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// Closed from outside (Alt+F4, the task list): end the modal run as Cancel
// does, rather than destroying the window under it, so that the owner gets
// its input back.
INT_PTR OnCloseAsCancel(HWND dialog, WPARAM, LPARAM) {
    EndDialog(dialog, IDCANCEL);
    return FALSE;
}

// ---------------------------------------------------------------- about

INT_PTR OnAboutInit(HWND, WPARAM, LPARAM) { return TRUE; }

INT_PTR OnAboutCommand(HWND dialog, WPARAM wParam, LPARAM) {
    switch (const int id = LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL: EndDialog(dialog, id); break;
    case IDC_WEB: ShellExecuteA(dialog, nullptr, kWebAddress, nullptr, nullptr, SW_SHOWNORMAL); break;
    default: break;
    }
    return FALSE;
}

INT_PTR OnAboutSysCommand(HWND dialog, WPARAM wParam, LPARAM) {
    if ((wParam & 0xFFF0) == SC_CLOSE) EndDialog(dialog, IDCANCEL);
    return FALSE;
}

constexpr MessageHandler<INT_PTR> kAboutHandlers[] = {
    {WM_INITDIALOG, OnAboutInit}, {WM_COMMAND, OnAboutCommand},
    {WM_SYSCOMMAND, OnAboutSysCommand}, {WM_CLOSE, OnCloseAsCancel},
};

// ------------------------------------------------------------- settings

// Returns TRUE: the focus goes to the first tab stop.
INT_PTR OnSettingsInit(HWND dialog, WPARAM, LPARAM lParam) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    const vermix::SaverSettings& s = *StateOf(dialog).settings;
    CheckDlgButton(dialog, s.Desktop ? IDC_DESKTOP : IDC_BLACK, BST_CHECKED);
    CheckDlgButton(dialog, s.Turbo ? IDC_TURBO : IDC_NORMAL, BST_CHECKED);
    CheckDlgButton(dialog, s.Sound ? IDC_SOUND_ON : IDC_SOUND_OFF, BST_CHECKED);
    return TRUE;
}

void OnSettingsOk(HWND dialog) {
    const ConfigureState& state = StateOf(dialog);
    vermix::SaverSettings& s = *state.settings;
    s.Desktop = IsChecked(dialog, IDC_DESKTOP);
    s.Turbo = IsChecked(dialog, IDC_TURBO);
    s.Sound = IsChecked(dialog, IDC_SOUND_ON);
    if (!vermix::SaveSettings(*state.registry, s)) {
        MessageBoxA(dialog, NotSavedText().c_str(), kDialogTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    EndDialog(dialog, IDOK);
}

INT_PTR OnSettingsCommand(HWND dialog, WPARAM wParam, LPARAM) {
    switch (LOWORD(wParam)) {
    case IDOK: OnSettingsOk(dialog); break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;  // also Esc; nothing is saved
    case IDC_ABOUT:
        DialogBoxParamA(StateOf(dialog).instance, "ABOUTBOX", dialog, TableDialogProc<kAboutHandlers>, 0);
        break;
    default: break;
    }
    return FALSE;
}

INT_PTR OnSettingsDestroy(HWND, WPARAM, LPARAM) {
    PostQuitMessage(0);
    return FALSE;
}

// Every handler but WM_INITDIALOG's returns FALSE, handled or not.
constexpr MessageHandler<INT_PTR> kSettingsHandlers[] = {
    {WM_INITDIALOG, OnSettingsInit},
    {WM_COMMAND, OnSettingsCommand},
    {WM_CLOSE, OnCloseAsCancel},
    {WM_DESTROY, OnSettingsDestroy},
};

}  // namespace

void RunConfigure(HINSTANCE instance, HWND owner, vermix::SaverSettings& settings, vermix::Registry& registry) {
    ConfigureState state{instance, &settings, &registry};
    DialogBoxParamA(instance, "SETTINGS", owner, TableDialogProc<kSettingsHandlers>, reinterpret_cast<LPARAM>(&state));
}
