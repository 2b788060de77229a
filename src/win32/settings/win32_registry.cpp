/*
 * Backs the settings store's registry interface with keys under HKEY_CURRENT_USER. OpenForRead and
 * CreateForWrite each open a key and wrap the handle in a Win32Key, which closes it when its
 * unique_ptr is destroyed. A failed open or create returns a null pointer instead of a key.
 */
#include "settings/win32_registry.h"

#include <windows.h>

namespace vermix {
namespace {

// Owns one open HKEY; copying is deleted so that only one object, through its destructor, closes
// the handle.
struct Win32Key final : RegistryKey {
    explicit Win32Key(HKEY opened) : key(opened) {}
    ~Win32Key() override { RegCloseKey(key); }
    Win32Key(const Win32Key&) = delete;
    Win32Key& operator=(const Win32Key&) = delete;

    std::optional<std::size_t> Query(const char* name, std::uint8_t* buffer, std::size_t capacity) override {
        DWORD size = static_cast<DWORD>(capacity);
        // ERROR_MORE_DATA (too large for the buffer) and a missing value both
        // count as "cannot be read"; the type is not looked at.
        if (RegQueryValueExA(key, name, nullptr, nullptr, buffer, &size) != ERROR_SUCCESS) return std::nullopt;
        // On success, size holds the number of bytes actually stored, which can be less than
        // capacity.
        return static_cast<std::size_t>(size);
    }

    bool SetDword(const char* name, std::uint32_t value) override {
        const DWORD data = value;
        return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
               ERROR_SUCCESS;
    }

    HKEY key;
};

}  // namespace

std::unique_ptr<RegistryKey> Win32Registry::OpenForRead(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32Key>(key);
}

std::unique_ptr<RegistryKey> Win32Registry::CreateForWrite(const char* path) {
    HKEY key = nullptr;
    // Creates the key if it is missing and opens it if it exists; the final null argument means
    // the caller is not told which of the two happened.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return std::make_unique<Win32Key>(key);
}

}  // namespace vermix
