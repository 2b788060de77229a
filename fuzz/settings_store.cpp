// The stored settings: each of the three values present or not, of any
// registry type and 0 to 64 bytes of any content, read through a registry
// that answers like RegQueryValueExA (and leaves junk in the buffer when the
// data does not fit); then saved through a registry that may refuse. And the
// system's "ScreenSaveUsePassword" value, read the same way by the close
// decision on the 95/98 family, with a password library that may be missing,
// lack its entry point, or answer either way.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "saver/close_rules.h"
#include "saver/settings_store.h"
#include "fake_registry.h"
#include "require.h"

using vermix::SaverSettings;
using vermix::fuzz::Require;
using vermix::testing::FakeRegistry;
using vermix::testing::StoredValue;

namespace {

constexpr const char* kNames[] = {"Desktop", "Speed", "Sound"};
constexpr std::size_t kMaxValueSize = 64;

bool SaverSettings::*const kOptions[] = {&SaverSettings::Desktop, &SaverSettings::Turbo, &SaverSettings::Sound};

// The 32-bit word a stored value reads as: at most 4 bytes, whatever the
// type, zero-extended; nothing for a missing or longer value.
std::optional<std::uint32_t> StoredWord(const StoredValue* value) {
    if (value == nullptr || value->data.size() > 4) return std::nullopt;
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < value->data.size(); ++i) word |= static_cast<std::uint32_t>(value->data[i]) << (8 * i);
    return word;
}

// What an option must read as: on when its word is 1, off for any other
// word; a value that cannot be read leaves the option as it was.
bool Expected(const StoredValue* value, bool before) {
    const std::optional<std::uint32_t> word = StoredWord(value);
    return word ? *word == 1 : before;
}

StoredValue ConsumeValue(FuzzedDataProvider& input) {
    StoredValue value;
    value.type = input.ConsumeIntegral<std::uint32_t>();
    value.data = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, kMaxValueSize));
    return value;
}

// The close decision's system: the registry above, a password library as
// the input says, and a count of what was asked of it, the window and the
// cursor.
struct System final : vermix::CloseSystem {
    struct Library final : vermix::PasswordLibrary {
        explicit Library(System& owner) : system(owner) {}
        bool FindVerifier() override { return system.hasVerifier; }
        bool Verify() override {
            ++system.verified;
            return system.rightPassword;
        }
        System& system;
    };

    vermix::Registry& CurrentUser() override { return registry; }
    std::unique_ptr<vermix::PasswordLibrary> LoadPasswordLibrary() override {
        ++loads;
        if (!libraryPresent) return nullptr;
        ++loaded;
        return std::make_unique<Library>(*this);
    }
    void ShowCursor(bool show) override { cursorShown += show ? 1 : -1; }
    void ResetMouse() override { ++mouseResets; }
    void PostClose() override { ++closes; }

    FakeRegistry registry;
    bool libraryPresent = false, hasVerifier = false, rightPassword = false;
    int loads = 0, loaded = 0, verified = 0, cursorShown = 0, mouseResets = 0, closes = 0;
};

void CheckCloseDecision(FuzzedDataProvider& input) {
    System system;
    const bool isWinNT = input.ConsumeBool();
    const bool keyExists = input.ConsumeBool();
    const bool valueExists = input.ConsumeBool();
    system.libraryPresent = input.ConsumeBool();
    system.hasVerifier = input.ConsumeBool();
    system.rightPassword = input.ConsumeBool();
    if (keyExists) {
        auto& values = system.registry.keys[vermix::kDesktopKey];
        if (valueExists) values[vermix::kUsePasswordValue] = ConsumeValue(input);
    }
    const bool closing = vermix::DecideClose(isWinNT, system);

    const StoredValue* flag = nullptr;
    if (keyExists && valueExists) flag = &system.registry.keys[vermix::kDesktopKey][vermix::kUsePasswordValue];
    const std::optional<std::uint32_t> word = StoredWord(flag);
    const bool required = !isWinNT && word && *word != 0;
    Require(system.loads == (required ? 1 : 0), "the password library is loaded when a password is required");
    const bool asked = system.verified > 0;
    Require(asked == (required && system.libraryPresent && system.hasVerifier),
            "the password is asked whenever it is required and can be");
    // Every failure errs towards closing: only the library's explicit
    // "wrong password" keeps the saver running.
    Require(closing == !(asked && !system.rightPassword), "only a wrong password keeps the saver");
    Require(system.closes == (closing ? 1 : 0), "closing asks the window to go, once");
    Require(system.cursorShown == 0, "the cursor is hidden again after a prompt");
    Require(system.mouseResets == system.loaded,
            "after a prompt the next move counts as a first move");
    for (const std::string& call : system.registry.log)
        Require(call.rfind("set ", 0) != 0 && call.rfind("create ", 0) != 0, "the close decision writes nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    FakeRegistry registry;
    const bool keyExists = input.ConsumeBool();
    SaverSettings before{input.ConsumeBool(), input.ConsumeBool(), input.ConsumeBool()};
    if (keyExists) {
        auto& values = registry.keys[vermix::kSettingsKey];
        for (const char* name : kNames)
            if (input.ConsumeBool()) values[name] = ConsumeValue(input);
    }
    const auto stored = [&](const char* name) -> const StoredValue* {
        const auto key = registry.keys.find(vermix::kSettingsKey);
        if (key == registry.keys.end()) return nullptr;
        const auto value = key->second.find(name);
        return value == key->second.end() ? nullptr : &value->second;
    };

    SaverSettings loaded = before;
    vermix::LoadSettings(registry, loaded);
    Require(registry.keys.size() == (keyExists ? 1u : 0u), "loading creates no key");
    for (const std::string& call : registry.log)
        Require(call.rfind("set ", 0) != 0 && call.rfind("create ", 0) != 0, "loading writes nothing");
    for (std::size_t i = 0; i < 3; ++i) {
        // Desktop starts on at every load; the others keep what they held.
        const bool start = i == 0 ? true : before.*kOptions[i];
        Require(loaded.*kOptions[i] == Expected(stored(kNames[i]), start), "each option reads as its word == 1");
    }

    // Saving: reported as done exactly when the key and all three values
    // were written, and then it reads back as saved.
    registry.refuseCreate = input.ConsumeBool();
    for (const char* name : kNames)
        if (input.ConsumeBool()) registry.refusedValues.insert(name);
    const SaverSettings chosen{input.ConsumeBool(), input.ConsumeBool(), input.ConsumeBool()};
    const bool saved = vermix::SaveSettings(registry, chosen);
    Require(saved == (!registry.refuseCreate && registry.refusedValues.empty()), "SaveSettings says whether it saved");
    if (saved) {
        SaverSettings reread{!chosen.Desktop, !chosen.Turbo, !chosen.Sound};
        vermix::LoadSettings(registry, reread);
        for (auto option : kOptions) Require(reread.*option == chosen.*option, "saved settings read back");
    }

    CheckCloseDecision(input);
    return 0;
}
