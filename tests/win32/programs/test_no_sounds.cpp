// Makes a copy of the saver without its sounds, for the tests of a sound that
// cannot be played:
//   test_no_sounds SRC DST  -> copies the executable SRC to DST with every
//                              resource but the WAVE ones; prints "dropped"
// The copy is made by emptying the target's resources and putting back all
// but the sounds, as any resource editor can.
#include <windows.h>

#include <cstdio>

namespace {

struct Copy {
    HANDLE update = nullptr;
    bool ok = true;
};

BOOL CALLBACK CopyLanguage(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR param) {
    auto* copy = reinterpret_cast<Copy*>(param);
    const HRSRC found = FindResourceExA(module, type, name, language);
    const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    void* data = loaded ? LockResource(loaded) : nullptr;
    copy->ok = data != nullptr &&
               UpdateResourceA(copy->update, type, name, language, data, SizeofResource(module, found));
    return copy->ok ? TRUE : FALSE;
}

BOOL CALLBACK CopyName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
    EnumResourceLanguagesA(module, type, name, CopyLanguage, param);
    return reinterpret_cast<Copy*>(param)->ok ? TRUE : FALSE;
}

BOOL CALLBACK CopyType(HMODULE module, LPSTR type, LONG_PTR param) {
    if (IS_INTRESOURCE(type) || lstrcmpiA(type, "WAVE") != 0) EnumResourceNamesA(module, type, CopyName, param);
    return reinterpret_cast<Copy*>(param)->ok ? TRUE : FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: test_no_sounds SRC DST\n");
        return 2;
    }
    if (!CopyFileA(argv[1], argv[2], FALSE)) {
        std::printf("copy failed %lu\n", GetLastError());
        return 1;
    }
    const HMODULE source = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Copy copy;
    copy.update = BeginUpdateResourceA(argv[2], TRUE);
    if (source == nullptr || copy.update == nullptr) {
        std::printf("open failed %lu\n", GetLastError());
        return 1;
    }
    EnumResourceTypesA(source, CopyType, reinterpret_cast<LONG_PTR>(&copy));
    FreeLibrary(source);
    if (!copy.ok) {
        EndUpdateResourceA(copy.update, TRUE);  // discards the changes
        std::printf("copying a resource failed\n");
        return 1;
    }
    if (!EndUpdateResourceA(copy.update, FALSE)) {
        std::printf("update failed %lu\n", GetLastError());
        return 1;
    }
    std::printf("dropped\n");
    return 0;
}
