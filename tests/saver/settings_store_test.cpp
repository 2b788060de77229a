// The settings store against a registry that answers like RegQueryValueExA
// (fake_registry.h), including one that refuses to be written.
#include "saver/settings_store.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fake_registry.h"

namespace vermix {
namespace {

using testing::Dword;
using testing::FakeRegistry;
using testing::kRegBinary;
using testing::kRegDword;
using testing::kRegQword;
using testing::kRegSz;
using testing::StoredValue;
using testing::Values;

// The path is written out so any change to kSettingsKey fails this test.
const std::string kKey = "Software\\Quillmarsh\\ScreenSavers\\Vermix";

TEST(SettingsKey, IsThePerUserSaverKey) { EXPECT_EQ(kSettingsKey, kKey); }

// ---------------------------------------------------------------- QueryWord

struct WordCase {
    const char* what;
    // Without a stored value, the key exists but has no value of this name.
    std::optional<StoredValue> stored;  // nullopt: no such value
    // A value of nullopt means QueryWord must report failure.
    std::optional<std::uint32_t> word;  // nullopt: the query fails
};

// QueryWord reads into a four-byte buffer whatever the type. Shorter data fills the low bytes
// little-endian with the rest zero, so REG_SZ "1" gives 0x31, not 1. Data longer than four bytes
// fails.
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

class QueryWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(QueryWordTest, ReadsAtMostFourBytesOfAnyType) {
    const WordCase& c = GetParam();
    FakeRegistry registry;
    // The key is created even when it has no value, so OpenForRead succeeds and only the value
    // lookup can fail.
    registry.keys[kKey];
    if (c.stored) registry.keys[kKey]["Desktop"] = *c.stored;
    const std::unique_ptr<RegistryKey> key = registry.OpenForRead(kKey.c_str());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(QueryWord(*key, "Desktop"), c.word) << c.what;
    // The last log entry shows that QueryWord offers the registry a capacity of exactly 4 bytes.
    EXPECT_EQ(registry.log.back(), "query Desktop 4");
}

INSTANTIATE_TEST_SUITE_P(StoredValues, QueryWordTest, ::testing::ValuesIn(kWordCases));

// ------------------------------------------------------------- LoadSettings

struct LoadCase {
    const char* what;
    bool keyExists;
    Values stored;
    SaverSettings before;
    SaverSettings after;
};

constexpr SaverSettings kAllOff{false, false, false};
constexpr SaverSettings kAllOn{true, true, true};

// An option is true only when its word is exactly 1. Desktop becomes true whenever its value
// cannot be read: a missing key, a missing value or a value too long. Speed and Sound keep their
// earlier state in those cases.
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

class LoadSettingsTest : public ::testing::TestWithParam<LoadCase> {};

// Turbo is checked against what was stored under the name "Speed".
TEST_P(LoadSettingsTest, ReadsEachOptionAsWordEqualToOne) {
    const LoadCase& c = GetParam();
    FakeRegistry registry;
    if (c.keyExists) registry.keys[kKey] = c.stored;
    SaverSettings settings = c.before;
    LoadSettings(registry, settings);
    EXPECT_EQ(settings.Desktop, c.after.Desktop) << c.what;
    EXPECT_EQ(settings.Turbo, c.after.Turbo) << c.what;
    EXPECT_EQ(settings.Sound, c.after.Sound) << c.what;
}

INSTANTIATE_TEST_SUITE_P(StoredValues, LoadSettingsTest, ::testing::ValuesIn(kLoadCases));

// The log must show one open, the three queries in this order, and one close from the key's
// destructor, with no set entries.
TEST(LoadSettings, QueriesTheThreeValuesInOrderThenClosesWithoutWriting) {
    FakeRegistry registry;
    registry.keys[kKey] = {{"Speed", Dword(1)}};
    SaverSettings settings;
    LoadSettings(registry, settings);
    const std::vector<std::string> expected = {"open " + kKey, "query Desktop 4", "query Speed 4", "query Sound 4",
                                               "close"};
    EXPECT_EQ(registry.log, expected);
}

// Reading goes through OpenForRead, which adds no key, so the map must stay empty.
TEST(LoadSettings, MissingKeyIsNotCreated) {
    FakeRegistry registry;
    SaverSettings settings;
    LoadSettings(registry, settings);
    EXPECT_TRUE(registry.keys.empty());
}

// ------------------------------------------------------------- SaveSettings

TEST(SaveSettings, CreatesTheKeyAndWritesThreeDwordsInOrder) {
    // SaveSettings creates the key if needed and writes each option as DWORD 0 or 1, Turbo under
    // "Speed".
    FakeRegistry registry;
    EXPECT_TRUE(SaveSettings(registry, SaverSettings{false, true, false}));
    const std::vector<std::string> expected = {"create " + kKey, "set Desktop 0", "set Speed 1", "set Sound 0", "close"};
    EXPECT_EQ(registry.log, expected);
    ASSERT_EQ(registry.keys.count(kKey), 1u);
    for (const auto& [name, value] : registry.keys[kKey]) {
        EXPECT_EQ(value.type, kRegDword) << name;
        EXPECT_EQ(value.data.size(), 4u) << name;
    }
}

// Each of the three values is replaced by a four-byte DWORD whatever its earlier type or size,
// while a value of another name is left alone.
TEST(SaveSettings, OverwritesOddStoredValuesWithZeroOrOne) {
    FakeRegistry registry;
    registry.keys[kKey] = {{"Desktop", StoredValue{kRegSz, {'1', 0}}},
                           {"Speed", Dword(2)},
                           {"Sound", StoredValue{kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}}},
                           {"Other", Dword(9)}};
    EXPECT_TRUE(SaveSettings(registry, SaverSettings{true, false, true}));
    Values& values = registry.keys[kKey];
    EXPECT_EQ(values["Desktop"].data, Dword(1).data);
    EXPECT_EQ(values["Speed"].data, Dword(0).data);
    EXPECT_EQ(values["Sound"].data, Dword(1).data);
    EXPECT_EQ(values["Sound"].type, kRegDword);
    EXPECT_EQ(values["Other"].data, Dword(9).data);
}

// OK in the settings dialog relies on this answer to say that the choice
// was not kept instead of closing as if it had been.
struct RefusalCase {
    // The cases set which registry calls are refused and the log and values expected after
    // SaveSettings.
    const char* what;
    bool refuseCreate;
    std::set<std::string> refusedValues;
    std::vector<std::string> log;  // after "create KEY"
    Values stored;                 // the key's values afterwards
};

// One refused value does not stop the later writes, but any refusal, of the key or of a value,
// makes SaveSettings return false.
const RefusalCase kRefusalCases[] = {
    {"the key cannot be created: nothing is written", true, {}, {}, {}},
    {"the first value is refused: the others are still written", false, {"Desktop"},
     {"set Desktop 0", "set Speed 1", "set Sound 0", "close"}, {{"Speed", Dword(1)}, {"Sound", Dword(0)}}},
    {"the last value is refused", false, {"Sound"}, {"set Desktop 0", "set Speed 1", "set Sound 0", "close"},
     {{"Desktop", Dword(0)}, {"Speed", Dword(1)}}},
    {"every value is refused", false, {"Desktop", "Speed", "Sound"},
     {"set Desktop 0", "set Speed 1", "set Sound 0", "close"}, {}},
};

class SaveRefusedTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SaveRefusedTest, ReportsThatTheSettingsWereNotSaved) {
    const RefusalCase& c = GetParam();
    FakeRegistry registry;
    registry.refuseCreate = c.refuseCreate;
    registry.refusedValues = c.refusedValues;
    // The settings false, true, false match the logged values 0, 1 and 0.
    EXPECT_FALSE(SaveSettings(registry, SaverSettings{false, true, false})) << c.what;
    std::vector<std::string> expected = {"create " + kKey};
    expected.insert(expected.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(registry.log, expected) << c.what;
    if (c.refuseCreate) {
        EXPECT_TRUE(registry.keys.empty()) << c.what;
    } else {
        EXPECT_TRUE(registry.keys[kKey] == c.stored) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(RefusingRegistry, SaveRefusedTest, ::testing::ValuesIn(kRefusalCases));

// Bits 0 to 2 of bits choose Desktop, Turbo and Sound across all 8 combinations.
TEST(SaveSettings, EveryCombinationReadsBackUnchanged) {
    for (int bits = 0; bits < 8; ++bits) {
        const SaverSettings saved{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        FakeRegistry registry;
        ASSERT_TRUE(SaveSettings(registry, saved));
        // Each field starts as the opposite of what was saved, so it passes only if LoadSettings
        // really sets it.
        SaverSettings loaded{!saved.Desktop, !saved.Turbo, !saved.Sound};
        LoadSettings(registry, loaded);
        EXPECT_EQ(loaded.Desktop, saved.Desktop) << bits;
        EXPECT_EQ(loaded.Turbo, saved.Turbo) << bits;
        EXPECT_EQ(loaded.Sound, saved.Sound) << bits;
    }
}

}  // namespace
}  // namespace vermix
