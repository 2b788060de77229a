// The stored settings: each of the three values present or not, of any
// registry type and 0 to 64 bytes of any content, read through a registry
// that answers like RegQueryValueExA (and leaves junk in the buffer when the
// data does not fit); then saved through a registry that may refuse.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "core/settings_store.h"
#include "fake_registry.h"
#include "require.h"

using vermix::SaverSettings;
using vermix::fuzz::Require;
using vermix::testing::FakeRegistry;
using vermix::testing::StoredValue;

namespace {

constexpr const char* kNames[] = {"Desktop", "Speed", "Sound"};
constexpr std::size_t kMaxValueSize = 64;

bool SaverSettings::*const kOptions[] = {&SaverSettings::Desktop, &SaverSettings::Speed, &SaverSettings::Sound};

// What an option must read as: a value of at most 4 bytes, zero-extended,
// is on when it equals 1; anything else that can be read is off; a value
// that cannot be read leaves the option as it was.
bool Expected(const StoredValue* value, bool before) {
    if (value == nullptr || value->data.size() > 4) return before;
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < value->data.size(); ++i) word |= static_cast<std::uint32_t>(value->data[i]) << (8 * i);
    return word == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    FakeRegistry registry;
    const bool keyExists = input.ConsumeBool();
    SaverSettings before{input.ConsumeBool(), input.ConsumeBool(), input.ConsumeBool()};
    if (keyExists) {
        auto& values = registry.keys[vermix::kSettingsKey];
        for (const char* name : kNames) {
            if (!input.ConsumeBool()) continue;
            StoredValue value;
            value.type = input.ConsumeIntegral<std::uint32_t>();
            value.data = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, kMaxValueSize));
            values[name] = value;
        }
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
        SaverSettings reread{!chosen.Desktop, !chosen.Speed, !chosen.Sound};
        vermix::LoadSettings(registry, reread);
        for (auto option : kOptions) Require(reread.*option == chosen.*option, "saved settings read back");
    }
    return 0;
}
