// The settings store against a registry that answers like RegQueryValueExA:
// data larger than the caller's buffer fails the query, shorter data fills
// only the first bytes of the buffer and leaves the rest as it was.
#include "core/settings_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vermix {
namespace {

// These are the Windows registry type codes REG_SZ, REG_BINARY, REG_DWORD and REG_QWORD. Query
// ignores them, so they only label data and are checked after a save.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegQword = 11;

// One registry value: the type code and its raw bytes, as a query copies them out.
struct StoredValue {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};
using Values = std::map<std::string, StoredValue>;

// Stores the word as four little-endian bytes, as REG_DWORD data is laid out.
StoredValue Dword(std::uint32_t word) {
    return {kRegDword,
            {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
             static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)}};
}

// One in-memory HKEY_CURRENT_USER with a log of what was done to it.
struct FakeRegistry : Registry {
    // The keys are held by path; each key's values are held by name.
    std::map<std::string, Values> keys;
    // Each open, create, query, set and close is appended here, so tests can check the exact order
    // of calls.
    std::vector<std::string> log;
    // When set, CreateForWrite fails the way a key that cannot be made would.
    bool refuseCreate = false;

    struct Key : RegistryKey {
        FakeRegistry& owner;
        Values& values;
        Key(FakeRegistry& registry, Values& v) : owner(registry), values(v) {}
        // Closing is logged when the key object is destroyed, so "close" in the log shows the
        // store released its key.
        ~Key() override { owner.log.push_back("close"); }

        // The query logs the capacity asked for and fails on a missing name or on data larger than
        // the buffer. Otherwise it copies only the stored bytes and returns their count, leaving
        // the rest of the buffer as the caller left it.
        std::optional<std::size_t> Query(const char* name, std::uint8_t* buffer, std::size_t capacity) override {
            owner.log.push_back("query " + std::string(name) + " " + std::to_string(capacity));
            const auto found = values.find(name);
            if (found == values.end()) return std::nullopt;                 // ERROR_FILE_NOT_FOUND
            if (found->second.data.size() > capacity) return std::nullopt;  // ERROR_MORE_DATA
            // The copy is skipped for empty data, so a zero-length value copies nothing yet still
            // succeeds with size 0.
            if (!found->second.data.empty()) std::memcpy(buffer, found->second.data.data(), found->second.data.size());
            return found->second.data.size();
        }
        void SetDword(const char* name, std::uint32_t value) override {
            owner.log.push_back("set " + std::string(name) + " " + std::to_string(value));
            // Any earlier value is replaced with a REG_DWORD of four bytes, whatever its old type.
            values[name] = Dword(value);
        }
    };

    std::unique_ptr<RegistryKey> OpenForRead(const char* path) override {
        log.push_back("open " + std::string(path));
        const auto found = keys.find(path);
        // A missing key yields null and is not added, so a read never creates it.
        if (found == keys.end()) return nullptr;
        return std::make_unique<Key>(*this, found->second);
    }
    std::unique_ptr<RegistryKey> CreateForWrite(const char* path) override {
        log.push_back("create " + std::string(path));
        if (refuseCreate) return nullptr;
        // Indexing the map creates the key when it is missing, as creating a registry key does.
        return std::make_unique<Key>(*this, keys[path]);
    }
};

// The per-user key path the store is expected to use, compared against kSettingsKey.
const std::string kKey = "Software\\Quillmarsh\\ScreenSavers\\Vermix";

TEST(SettingsKey, IsThePerUserSaverKey) { EXPECT_EQ(kSettingsKey, kKey); }

// ---------------------------------------------------------------- QueryWord

struct WordCase {
    const char* what;
    // Set: the value is written under "Desktop" before the query.
    std::optional<StoredValue> stored;  // nullopt: no such value
    // Set: the word QueryWord must return.
    std::optional<std::uint32_t> word;  // nullopt: the query fails
};

// Data of 0 to 4 bytes is read as a little-endian word starting from zero, whatever its type, so a
// string "1" reads as 0x31. Anything longer than 4 bytes makes the query fail.
const WordCase kWordCases[] = {
    {"missing value", std::nullopt, std::nullopt},
    {"DWORD 0", Dword(0), 0u},
    {"DWORD 1", Dword(1), 1u},
    {"DWORD is little-endian", Dword(0x12345678), 0x12345678u},
    {"empty binary reads as 0", StoredValue{kRegBinary, {}}, 0u},
    {"1-byte binary fills the low byte", StoredValue{kRegBinary, {0x01}}, 1u},
    {"2-byte binary fills the low half", StoredValue{kRegBinary, {0x01, 0x02}}, 0x0201u},
    {"3-byte binary", StoredValue{kRegBinary, {0xAA, 0xBB, 0xCC}}, 0xCCBBAAu},
    {"REG_SZ \"1\" is the bytes '1', NUL", StoredValue{kRegSz, {'1', 0}}, 0x31u},
    {"5 bytes do not fit", StoredValue{kRegBinary, {1, 0, 0, 0, 0}}, std::nullopt},
    {"QWORD does not fit", StoredValue{kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}}, std::nullopt},
};

class QueryWordTest : public testing::TestWithParam<WordCase> {};

TEST_P(QueryWordTest, ReadsAtMostFourBytesOfAnyType) {
    const WordCase& c = GetParam();
    FakeRegistry registry;
    // The key is created empty so OpenForRead succeeds even when no value is stored.
    registry.keys[kKey];
    if (c.stored) registry.keys[kKey]["Desktop"] = *c.stored;
    const std::unique_ptr<RegistryKey> key = registry.OpenForRead(kKey.c_str());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(QueryWord(*key, "Desktop"), c.word) << c.what;
    // Every query asks for a 4-byte buffer, which is what makes 5- and 8-byte data fail.
    EXPECT_EQ(registry.log.back(), "query Desktop 4");
}

INSTANTIATE_TEST_SUITE_P(StoredValues, QueryWordTest, testing::ValuesIn(kWordCases));

// ------------------------------------------------------------- LoadSettings

struct LoadCase {
    const char* what;
    // When false, no key is stored and OpenForRead returns null.
    bool keyExists;
    Values stored;
    SaverSettings before;
    SaverSettings after;
};

// The braces fill Desktop, Speed and Sound in that order, the order LoadSettings and SaveSettings
// use.
constexpr SaverSettings kAllOff{false, false, false};
constexpr SaverSettings kAllOn{true, true, true};

// An option is on only when its query succeeds with a word equal to 1. When a query fails, Desktop
// becomes on while Speed and Sound keep their earlier values. A missing or empty key therefore
// gives Desktop on and the rest as they were.
const LoadCase kLoadCases[] = {
    {"missing key: Desktop on, the others as they were", false, {}, kAllOff, {true, false, false}},
    {"missing key keeps Speed and Sound", false, {}, kAllOn, kAllOn},
    {"empty key: same as missing", true, {}, {false, true, false}, {true, true, false}},
    {"all 0", true, {{"Desktop", Dword(0)}, {"Speed", Dword(0)}, {"Sound", Dword(0)}}, kAllOn, kAllOff},
    {"all 1", true, {{"Desktop", Dword(1)}, {"Speed", Dword(1)}, {"Sound", Dword(1)}}, kAllOff, kAllOn},
    {"Desktop 0, others missing", true, {{"Desktop", Dword(0)}}, kAllOff, kAllOff},
    {"Desktop 1, Speed 1, Sound 0", true, {{"Desktop", Dword(1)}, {"Speed", Dword(1)}, {"Sound", Dword(0)}},
     kAllOff, {true, true, false}},
    {"2 is not 1", true, {{"Desktop", Dword(2)}, {"Speed", Dword(2)}, {"Sound", Dword(2)}}, kAllOn, kAllOff},
    {"all bits set is not 1", true, {{"Speed", Dword(0xFFFFFFFF)}}, kAllOn, {true, false, true}},
    {"1 in the top byte is not 1", true, {{"Speed", StoredValue{kRegBinary, {0, 0, 0, 1}}}}, kAllOn,
     {true, false, true}},
    {"2-byte binary 1 is 1", true, {{"Speed", StoredValue{kRegBinary, {1, 0}}}}, kAllOff, {true, true, false}},
    {"2-byte binary 0x0101 is not 1", true, {{"Sound", StoredValue{kRegBinary, {1, 1}}}}, kAllOn,
     {true, true, false}},
    {"REG_SZ \"1\" reads as false", true, {{"Sound", StoredValue{kRegSz, {'1', 0}}}}, kAllOn, {true, true, false}},
    {"8-byte value: the query fails, option unchanged", true,
     {{"Desktop", StoredValue{kRegQword, {0, 0, 0, 0, 0, 0, 0, 0}}},
      {"Speed", StoredValue{kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}}},
      {"Sound", StoredValue{kRegBinary, {0, 0, 0, 0, 0, 0, 0, 0}}}},
     {false, true, true}, {true, true, true}},
    // A real registry leaves the buffer's upper bytes alone for short data:
    // each value must start from a zeroed word, not from the previous value.
    {"short value after a long one is zero-filled", true,
     {{"Desktop", StoredValue{kRegBinary, {0, 0, 0, 7}}}, {"Speed", StoredValue{kRegBinary, {1}}},
      {"Sound", StoredValue{kRegBinary, {1, 0}}}},
     kAllOff, {false, true, true}},
};

class LoadSettingsTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadSettingsTest, ReadsEachOptionAsWordEqualToOne) {
    const LoadCase& c = GetParam();
    FakeRegistry registry;
    // Assigning the stored map replaces any values, so each case starts from exactly its own.
    if (c.keyExists) registry.keys[kKey] = c.stored;
    SaverSettings settings = c.before;
    LoadSettings(registry, settings);
    EXPECT_EQ(settings.Desktop, c.after.Desktop) << c.what;
    EXPECT_EQ(settings.Speed, c.after.Speed) << c.what;
    EXPECT_EQ(settings.Sound, c.after.Sound) << c.what;
}

INSTANTIATE_TEST_SUITE_P(StoredValues, LoadSettingsTest, testing::ValuesIn(kLoadCases));

TEST(LoadSettings, QueriesTheThreeValuesInOrderThenClosesWithoutWriting) {
    FakeRegistry registry;
    registry.keys[kKey] = {{"Speed", Dword(1)}};
    SaverSettings settings;
    LoadSettings(registry, settings);
    // The three queries run in a fixed order, a missing value does not end the loop early, and the
    // key is closed without any set.
    const std::vector<std::string> expected = {"open " + kKey, "query Desktop 4", "query Speed 4", "query Sound 4",
                                               "close"};
    EXPECT_EQ(registry.log, expected);
}

TEST(LoadSettings, MissingKeyIsNotCreated) {
    FakeRegistry registry;
    SaverSettings settings;
    LoadSettings(registry, settings);
    // LoadSettings opens only for reading, so the missing key leaves the map empty.
    EXPECT_TRUE(registry.keys.empty());
}

// ------------------------------------------------------------- SaveSettings

TEST(SaveSettings, CreatesTheKeyAndWritesThreeDwordsInOrder) {
    FakeRegistry registry;
    SaveSettings(registry, SaverSettings{false, true, false});
    // Each option is written as 0 or 1 in the same Desktop, Speed, Sound order, and the key is
    // closed afterwards.
    const std::vector<std::string> expected = {"create " + kKey, "set Desktop 0", "set Speed 1", "set Sound 0", "close"};
    EXPECT_EQ(registry.log, expected);
    ASSERT_EQ(registry.keys.count(kKey), 1u);
    for (const auto& [name, value] : registry.keys[kKey]) {
        EXPECT_EQ(value.type, kRegDword) << name;
        EXPECT_EQ(value.data.size(), 4u) << name;
    }
}

TEST(SaveSettings, OverwritesOddStoredValuesWithZeroOrOne) {
    FakeRegistry registry;
    registry.keys[kKey] = {{"Desktop", StoredValue{kRegSz, {'1', 0}}},
                           {"Speed", Dword(2)},
                           {"Sound", StoredValue{kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}}},
                           {"Other", Dword(9)}};
    // Odd types and values are replaced by clean DWORDs, while values the store does not know,
    // such as "Other", stay as they were.
    SaveSettings(registry, SaverSettings{true, false, true});
    Values& values = registry.keys[kKey];
    EXPECT_EQ(values["Desktop"].data, Dword(1).data);
    EXPECT_EQ(values["Speed"].data, Dword(0).data);
    EXPECT_EQ(values["Sound"].data, Dword(1).data);
    EXPECT_EQ(values["Sound"].type, kRegDword);
    EXPECT_EQ(values["Other"].data, Dword(9).data);
}

TEST(SaveSettings, KeyThatCannotBeCreatedWritesNothing) {
    FakeRegistry registry;
    registry.refuseCreate = true;
    SaveSettings(registry, SaverSettings{});
    const std::vector<std::string> expected = {"create " + kKey};
    // The failed create leaves no key object, so nothing is set and no close is logged.
    EXPECT_EQ(registry.log, expected);
}

TEST(SaveSettings, EveryCombinationReadsBackUnchanged) {
    for (int bits = 0; bits < 8; ++bits) {
        const SaverSettings saved{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        FakeRegistry registry;
        SaveSettings(registry, saved);
        // Every field starts as the opposite of the saved value, so a field that loading did not
        // overwrite would fail the check.
        SaverSettings loaded{!saved.Desktop, !saved.Speed, !saved.Sound};
        LoadSettings(registry, loaded);
        EXPECT_EQ(loaded.Desktop, saved.Desktop) << bits;
        EXPECT_EQ(loaded.Speed, saved.Speed) << bits;
        EXPECT_EQ(loaded.Sound, saved.Sound) << bits;
    }
}

}  // namespace
}  // namespace vermix
