/*
 * Reads and writes the saver's three options through the Registry and RegistryKey interfaces.
 * kOptions pairs each stored value name with the option it sets, so loading and saving walk the
 * same list. QueryWord gives the value bytes as one little-endian word.
 */
#include "settings_store.h"

namespace vermix {

std::optional<std::uint32_t> QueryWord(RegistryKey& key, const char* name) {
    // Zero-filled so a value shorter than four bytes leaves its upper bytes at zero.
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    const std::optional<std::size_t> size = key.Query(name, bytes, sizeof bytes);
    if (!size) return std::nullopt;
    // Bytes are assembled explicitly, so the result is the same on any host byte order.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

namespace {

struct NamedOption {
    const char* name;
    // A pointer to member lets one loop read or write each option; note "Speed" maps to Turbo.
    bool SaverSettings::*option;
};
constexpr NamedOption kOptions[] = {
    {"Desktop", &SaverSettings::Desktop},
    {"Speed", &SaverSettings::Turbo},
    {"Sound", &SaverSettings::Sound},
};

}  // namespace

void LoadSettings(Registry& registry, SaverSettings& settings) {
    // Set before opening the key, so a missing key still leaves Desktop on.
    settings.Desktop = true;
    const std::unique_ptr<RegistryKey> key = registry.OpenForRead(kSettingsKey);
    if (!key) return;
    for (const NamedOption& named : kOptions) {
        if (const std::optional<std::uint32_t> word = QueryWord(*key, named.name)) {
            // Only exactly 1 turns an option on; a stored 2 turns it off.
            settings.*named.option = (*word == 1);
        }
    }
}

bool SaveSettings(Registry& registry, const SaverSettings& settings) {
    const std::unique_ptr<RegistryKey> key = registry.CreateForWrite(kSettingsKey);
    if (!key) return false;
    bool allWritten = true;
    for (const NamedOption& named : kOptions) {
        // A failed value is noted but the loop goes on, so the others are still written.
        if (!key->SetDword(named.name, settings.*named.option ? 1u : 0u)) allWritten = false;
    }
    return allWritten;
}

}  // namespace vermix
