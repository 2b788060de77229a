#include "host/system_library.h"

#include <cstdint>
#include <cstring>

namespace {

// Newer than Windows 95 and its headers' minimum: the values by hand.
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr DWORD kAlteredSearchPath = 0x00000008;  // LOAD_WITH_ALTERED_SEARCH_PATH

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryFn = BOOL(WINAPI*)(LPCSTR);

HMODULE Kernel32() { return GetModuleHandleA("kernel32.dll"); }

}  // namespace

void LimitDllSearchToSystem() {
    // Windows 8, and 7 or Vista with its loader update: the system folder
    // alone. XP SP1 on: at least not the current folder.
    if (const auto setDefault = FindFunction<SetDefaultDllDirectoriesFn>(Kernel32(), "SetDefaultDllDirectories")) {
        if (setDefault(kSearchSystem32)) return;
    }
    if (const auto setDirectory = FindFunction<SetDllDirectoryFn>(Kernel32(), "SetDllDirectoryA")) setDirectory("");
}

HMODULE LoadSystemLibrary(const char* fileName) {
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    const std::size_t nameLength = std::strlen(fileName);
    // 0 is a failure, MAX_PATH or more the size a longer name would need.
    if (length == 0 || length + 1 + nameLength >= MAX_PATH) return nullptr;
    std::size_t end = length;
    if (path[end - 1] != '\\') path[end++] = '\\';
    std::memcpy(path + end, fileName, nameLength + 1);

    // The DLL's own imports must come from the system folder too, not from
    // the saver's: where the search flags exist they say so, elsewhere the
    // altered search starts beside the DLL loaded.
    const bool searchFlags = FindFunction<FARPROC>(Kernel32(), "SetDefaultDllDirectories") != nullptr;
    const HMODULE module = LoadLibraryExA(path, nullptr, searchFlags ? kSearchSystem32 : kAlteredSearchPath);
    // Handles of 32 or less are the 16-bit loader's failure codes.
    if (reinterpret_cast<std::uintptr_t>(module) <= 32) return nullptr;
    return module;
}
