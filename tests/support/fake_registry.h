// An in-memory HKEY_CURRENT_USER that answers like RegQueryValueExA: data
// larger than the caller's buffer fails the query and leaves the buffer's
// contents undefined (here: overwritten with junk), shorter data fills only
// the first bytes of the buffer and leaves the rest as it was. It can refuse
// to create a key or to set chosen values, as a registry does for a user
// without write access, and it logs every call in order.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "saver/settings_store.h"

namespace vermix::testing {

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegQword = 11;

struct StoredValue {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    friend bool operator==(const StoredValue&, const StoredValue&) = default;
};
using Values = std::map<std::string, StoredValue>;

inline StoredValue Dword(std::uint32_t word) {
    return {kRegDword,
            {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
             static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)}};
}

struct FakeRegistry : Registry {
    std::map<std::string, Values> keys;
    std::vector<std::string> log;
    bool refuseCreate = false;
    std::set<std::string> refusedValues;  // names whose writes fail

    struct Key : RegistryKey {
        FakeRegistry& owner;
        Values& values;
        Key(FakeRegistry& registry, Values& v) : owner(registry), values(v) {}
        ~Key() override { owner.log.push_back("close"); }

        std::optional<std::size_t> Query(const char* name, std::uint8_t* buffer, std::size_t capacity) override {
            owner.log.push_back("query " + std::string(name) + " " + std::to_string(capacity));
            const auto found = values.find(name);
            if (found == values.end()) return std::nullopt;  // ERROR_FILE_NOT_FOUND
            const std::vector<std::uint8_t>& data = found->second.data;
            if (data.size() > capacity) {  // ERROR_MORE_DATA
                std::memset(buffer, 0xA5, capacity);
                return std::nullopt;
            }
            if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
            return data.size();
        }
        bool SetDword(const char* name, std::uint32_t value) override {
            owner.log.push_back("set " + std::string(name) + " " + std::to_string(value));
            if (owner.refusedValues.count(name)) return false;  // ERROR_ACCESS_DENIED
            values[name] = Dword(value);
            return true;
        }
    };

    std::unique_ptr<RegistryKey> OpenForRead(const char* path) override {
        log.push_back("open " + std::string(path));
        const auto found = keys.find(path);
        if (found == keys.end()) return nullptr;
        return std::make_unique<Key>(*this, found->second);
    }
    std::unique_ptr<RegistryKey> CreateForWrite(const char* path) override {
        log.push_back("create " + std::string(path));
        if (refuseCreate) return nullptr;
        return std::make_unique<Key>(*this, keys[path]);
    }
};

}  // namespace vermix::testing
