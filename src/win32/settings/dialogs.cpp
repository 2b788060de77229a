// The settings dialog and its about box. Both are modal dialogs from the
// executable's resources; the options change only when OK is pressed, and
// are saved at that moment.
#include "settings/dialogs.h"

#include <shellapi.h>

#include <string>

#include "settings/dialog_ids.h"

namespace {

// Where the about box's ">>" button leads.
constexpr const char* kWebAddress = "https://vermix2001.example/";

constexpr const char* kDialogTitle = "Vermix2001";

// Shown when OK could not store the choice; the dialog stays open so that
// the user can try again or leave with Cancel.
std::string NotSavedText() {
    return std::string("Your settings could not be saved: Windows refused to write them to the registry "
                       "(HKEY_CURRENT_USER\\") +
           vermix::kSettingsKey + ").\n\nYou can try OK again, or close the settings with Cancel without saving.";
}

// The dialog procedures' state, set by RunConfigure for the one modal run
// (dialog procedures take no user pointer: the template is shown with an
// initialisation parameter of 0).
struct ConfigureState {
    HINSTANCE instance = nullptr;
    vermix::SaverSettings* settings = nullptr;
    vermix::Registry* registry = nullptr;
};
ConfigureState g_configure;

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ------------------------------------------------------------- settings

void OnSettingsInit(HWND dialog) {
    const vermix::SaverSettings& s = *g_configure.settings;
    CheckDlgButton(dialog, s.Desktop ? IDC_DESKTOP : IDC_BLACK, BST_CHECKED);
    CheckDlgButton(dialog, s.Speed ? IDC_TURBO : IDC_NORMAL, BST_CHECKED);
    CheckDlgButton(dialog, s.Sound ? IDC_SOUND_ON : IDC_SOUND_OFF, BST_CHECKED);
}

void OnSettingsOk(HWND dialog) {
    vermix::SaverSettings& s = *g_configure.settings;
    s.Desktop = IsChecked(dialog, IDC_DESKTOP);
    s.Speed = IsChecked(dialog, IDC_TURBO);
    s.Sound = IsChecked(dialog, IDC_SOUND_ON);
    if (!vermix::SaveSettings(*g_configure.registry, s)) {
        MessageBoxA(dialog, NotSavedText().c_str(), kDialogTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    EndDialog(dialog, IDOK);
}

void OnSettingsCommand(HWND dialog, int id) {
    switch (id) {
    case IDOK: OnSettingsOk(dialog); break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;  // also Esc; nothing is saved
    case IDC_ABOUT: DialogBoxParamA(g_configure.instance, "ABOUTBOX", dialog, AboutDialogProc, 0); break;
    default: break;
    }
}

// Returns TRUE for WM_INITDIALOG (focus to the first tab stop) and FALSE for
// everything else, handled or not.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: OnSettingsInit(dialog); return TRUE;
    case WM_COMMAND: OnSettingsCommand(dialog, LOWORD(wParam)); break;
    // Closed from outside (Alt+F4, the task list): end the modal run as
    // Cancel does, so that the owner gets its input back.
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); break;
    case WM_DESTROY: PostQuitMessage(0); break;
    default: break;
    }
    return FALSE;
}

// ---------------------------------------------------------------- about

void OnAboutCommand(HWND dialog, int id) {
    switch (id) {
    case IDOK:
    case IDCANCEL: EndDialog(dialog, id); break;
    case IDC_WEB: ShellExecuteA(dialog, nullptr, kWebAddress, nullptr, nullptr, SW_SHOWNORMAL); break;
    default: break;
    }
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: OnAboutCommand(dialog, LOWORD(wParam)); break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) EndDialog(dialog, IDCANCEL);
        break;
    // As for the settings dialog: ending the modal run, not destroying the
    // window under it, gives the settings dialog its input back.
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); break;
    default: break;
    }
    return FALSE;
}

}  // namespace

void RunConfigure(HINSTANCE instance, HWND owner, vermix::SaverSettings& settings, vermix::Registry& registry) {
    g_configure = ConfigureState{instance, &settings, &registry};
    DialogBoxParamA(instance, "SETTINGS", owner, SettingsDialogProc, 0);
}
