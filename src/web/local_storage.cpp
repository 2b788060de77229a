#include "local_storage.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/numbers.h"

namespace vermix::web {
namespace {

// Whether the page may use localStorage at all: reading the property
// throws where the browser forbids it.
EM_JS(int, StorageUsable, (), {
    try {
        return typeof localStorage === "object" && localStorage !== null ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// The stored text under `key`, in memory the caller frees; null when none.
EM_JS(char*, StorageGet, (const char* key), {
    try {
        var value = localStorage.getItem(UTF8ToString(key));
        return value === null ? 0 : allocateUTF8(value);
    } catch (e) {
        return 0;
    }
});

EM_JS(int, StorageSet, (const char* key, const char* value), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});

struct StorageKey final : RegistryKey {
    explicit StorageKey(std::string keyPath) : path(std::move(keyPath)) {}

    std::string NameOf(const char* name) const { return path + "\\" + name; }

    // A word is kept as its decimal digits; anything else stored there (by
    // hand, or by another page of the same origin) cannot be read, as a
    // registry value of the wrong size cannot: the option keeps its default.
    std::optional<std::size_t> Query(const char* name, std::uint8_t* buffer, std::size_t capacity) override {
        char* stored = StorageGet(NameOf(name).c_str());
        if (stored == nullptr) return std::nullopt;
        const auto word = cli::ParseDecimal(stored, 0, 0xFFFFFFFF);
        std::free(stored);
        if (!word || capacity < 4) return std::nullopt;
        for (int i = 0; i < 4; ++i) buffer[i] = static_cast<std::uint8_t>(*word >> (8 * i));
        return 4;
    }

    bool SetDword(const char* name, std::uint32_t value) override {
        return StorageSet(NameOf(name).c_str(), std::to_string(value).c_str()) != 0;
    }

    std::string path;
};

}  // namespace

std::unique_ptr<RegistryKey> LocalStorageRegistry::OpenForRead(const char* path) {
    if (!StorageUsable()) return nullptr;
    return std::make_unique<StorageKey>(path);
}

std::unique_ptr<RegistryKey> LocalStorageRegistry::CreateForWrite(const char* path) {
    return OpenForRead(path);
}

}  // namespace vermix::web
