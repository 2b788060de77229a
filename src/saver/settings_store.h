// Loading and saving the three options through a small registry interface,
// so that the rules for odd stored values are tested without Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/settings.h"

namespace vermix {

// An open key of the current user's registry. Closing it is destroying it.
struct RegistryKey {
    virtual ~RegistryKey() = default;
    // Copies the value's data into `buffer` and returns its size in bytes,
    // as RegQueryValueExA does with a buffer of `capacity` bytes; nullopt when
    // the value is missing or its data does not fit.
    virtual std::optional<std::size_t> Query(const char* name, std::uint8_t* buffer, std::size_t capacity) = 0;
    // Writes a REG_DWORD value; false when the registry refused it.
    virtual bool SetDword(const char* name, std::uint32_t value) = 0;
};

// The current user's registry (HKEY_CURRENT_USER).
struct Registry {
    virtual ~Registry() = default;
    // Opens `path` for reading; null when it cannot be opened.
    virtual std::unique_ptr<RegistryKey> OpenForRead(const char* path) = 0;
    // Opens `path` for writing, creating the missing keys on the way; null on failure.
    virtual std::unique_ptr<RegistryKey> CreateForWrite(const char* path) = 0;
};

inline constexpr const char* kSettingsKey = "Software\\Quillmarsh\\ScreenSavers\\Vermix";

// Reads a value of at most 4 bytes, whatever its type, as a little-endian
// 32-bit word; a shorter value fills the low bytes and the rest stays zero.
std::optional<std::uint32_t> QueryWord(RegistryKey& key, const char* name);

// Desktop starts true; Turbo and Sound keep what they hold. Each stored value
// that can be read sets its option to (word == 1); a missing key or value
// leaves the option as it was.
void LoadSettings(Registry& registry, SaverSettings& settings);

// Writes all three options as REG_DWORD 0 or 1, creating the key if needed.
// Returns false when the key could not be created or any value could not be
// written, so that the caller can tell the user the choice was not kept. A
// refused value does not stop the others from being tried.
[[nodiscard]] bool SaveSettings(Registry& registry, const SaverSettings& settings);

}  // namespace vermix
