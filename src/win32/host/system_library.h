// DLLs of the system, and only of the system.
//
// A saver is often started from a folder anyone can write to (Downloads, an
// unpacked zip). Windows looks for a DLL that is not one of its known DLLs
// in the program's own folder first, so a DLL named like a system one and
// dropped there would run inside the saver. The saver therefore imports
// only DLLs Windows always takes from its system folder, and loads every
// other one itself, by full path.
//
// Contract:
// - LimitDllSearchToSystem runs first in the entry, before any DLL is loaded
//   at run time. Where the system has the functions (looked up, so that
//   Windows 95 still starts) it leaves only the system folder to search, or
//   failing that takes the current folder out of the search.
// - LoadSystemLibrary loads a file of the system folder by its full path,
//   the DLLs it needs in turn from there too. A missing file, or a system
//   folder that cannot be named, gives 0 and the caller goes on without
//   the feature.
#pragma once

#include <windows.h>

void LimitDllSearchToSystem();

HMODULE LoadSystemLibrary(const char* fileName);

// A function of a loaded module by name, as the type it has; 0 when the
// module is 0 or has no such function.
template <typename Function>
Function FindFunction(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
