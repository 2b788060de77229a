/*
 * Lists the monitors and reads display power on Windows versions that may lack the user32
 * functions for either, looking each one up at run time. ListSaverMonitors collects monitors
 * through the AddMonitor callback and hands the list, with the primary screen's size, to
 * SaverMonitors. WatchDisplayPower registers a window for the power setting DisplaySettingFor
 * picks for the running version, StopWatchingDisplayPower ends that, and DisplayPowerIn turns a
 * WM_POWERBROADCAST into a DisplayPower.
 */
#include "host/monitors.h"

#include <cstring>

#include "host/system_library.h"

namespace {

// Not in Windows 95's user32: looked up at run time, so that the saver
// still starts there.
using EnumDisplayMonitorsFn = BOOL(WINAPI*)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
using GetMonitorInfoFn = BOOL(WINAPI*)(HMONITOR, LPMONITORINFOEXA);

struct Enumeration {
    GetMonitorInfoFn getInfo;
    std::vector<vermix::MonitorArea> found;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto& enumeration = *reinterpret_cast<Enumeration*>(data);
    // With the device name, which tells the monitors apart when they change.
    MONITORINFOEXA info{};
    info.cbSize = sizeof info;
    if (enumeration.getInfo(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        // The device name is cut at the buffer's end, so it is terminated even when the system
        // filled every byte.
        info.szDevice[sizeof info.szDevice - 1] = '\0';
        enumeration.found.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top,
                                     (info.dwFlags & MONITORINFOF_PRIMARY) != 0, info.szDevice});
    }
    // TRUE keeps the enumeration going past a monitor whose information could not be read; that
    // monitor is simply left out.
    return TRUE;
}

// From Vista on.
using RegisterPowerSettingFn = HANDLE(WINAPI*)(HANDLE, LPCGUID, DWORD);
using UnregisterPowerSettingFn = BOOL(WINAPI*)(HANDLE);

}  // namespace

std::vector<vermix::MonitorArea> ListSaverMonitors() {
    const vermix::MonitorArea screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), true, ""};
    const HMODULE user32 = GetModuleHandleA("user32.dll");
    const auto enumerate = FindFunction<EnumDisplayMonitorsFn>(user32, "EnumDisplayMonitors");
    Enumeration enumeration{FindFunction<GetMonitorInfoFn>(user32, "GetMonitorInfoA"), {}};
    // Unless both functions exist the enumeration is skipped and the list stays empty.
    if (enumerate != nullptr && enumeration.getInfo != nullptr)
        enumerate(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&enumeration));
    return vermix::SaverMonitors(std::move(enumeration.found), screen);
}

HANDLE WatchDisplayPower(HWND window) {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) return nullptr;
    const vermix::GuidBytes* setting = vermix::DisplaySettingFor(version.dwMajorVersion, version.dwMinorVersion);
    const auto registerFor =
        FindFunction<RegisterPowerSettingFn>(GetModuleHandleA("user32.dll"), "RegisterPowerSettingNotification");
    if (setting == nullptr || registerFor == nullptr) return nullptr;
    GUID guid{};
    // GuidBytes and GUID are copied byte for byte, using the GUID's size as the count.
    std::memcpy(&guid, setting->data(), sizeof guid);
    return registerFor(window, &guid, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void StopWatchingDisplayPower(HANDLE notification) {
    const auto unregister =
        FindFunction<UnregisterPowerSettingFn>(GetModuleHandleA("user32.dll"), "UnregisterPowerSettingNotification");
    if (notification != nullptr && unregister != nullptr) unregister(notification);
}

vermix::DisplayPower DisplayPowerIn(WPARAM wParam, LPARAM lParam) {
    const auto* broadcast = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
    // Any other power event, or a message without data, reads as Unknown.
    if (wParam != PBT_POWERSETTINGCHANGE || broadcast == nullptr) return vermix::DisplayPower::Unknown;
    vermix::GuidBytes setting{};
    std::memcpy(setting.data(), &broadcast->PowerSetting, setting.size());
    return vermix::ReadDisplayPower(setting, broadcast->Data, broadcast->DataLength);
}
