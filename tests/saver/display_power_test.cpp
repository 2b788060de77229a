/*
 * These tests check which power setting the saver watches on a given Windows version and how a
 * notification's data for that setting is read. DisplaySettingFor maps a major.minor version to a
 * pointer to one of the setting constants, or nullptr before 6.0. ReadDisplayPower gives Off only
 * for a four-byte value of zero from one of the two display settings. It gives On for any other
 * value, and Unknown for another setting or for data shorter than four bytes.
 */
#include "saver/display_power.h"

#include <gtest/gtest.h>

#include <vector>

namespace vermix {
namespace {

// EXPECT_EQ compares pointers, so DisplaySettingFor must return the address of the shared
// constant, not a copy of it.
TEST(DisplaySettingFor, TheConsoleStateFromWindows8TheMonitorStateOnVistaAnd7NoneBefore) {
    struct Case {
        unsigned major, minor;
        const GuidBytes* expected;
    };
    const Case cases[] = {
        {4, 0, nullptr},  {4, 10, nullptr},  {5, 1, nullptr},           {6, 0, &kMonitorPowerOn},
        {6, 1, &kMonitorPowerOn}, {6, 2, &kConsoleDisplayState}, {6, 3, &kConsoleDisplayState},
        {10, 0, &kConsoleDisplayState},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplaySettingFor(c.major, c.minor), c.expected) << c.major << "." << c.minor;
}

TEST(ReadDisplayPower, OffOnlyForZeroOfADisplaySettingAndNothingFromOtherOrShortData) {
    // This is a setting id that is neither display setting, so its data must be ignored.
    const GuidBytes other{0x8c, 0x5e, 0x7f, 0xda, 0xe8, 0xbf, 0x4a, 0x96,
                          0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c};  // the power scheme
    struct Case {
        const char* what;
        const GuidBytes& setting;
        std::vector<std::uint8_t> data;
        DisplayPower expected;
    };
    const Case cases[] = {
        {"console display off", kConsoleDisplayState, {0, 0, 0, 0}, DisplayPower::Off},
        {"console display on", kConsoleDisplayState, {1, 0, 0, 0}, DisplayPower::On},
        {"console display dimmed: still seen", kConsoleDisplayState, {2, 0, 0, 0}, DisplayPower::On},
        {"an unexpected value never stops the saver", kConsoleDisplayState, {0, 0, 0, 1}, DisplayPower::On},
        {"monitor power off", kMonitorPowerOn, {0, 0, 0, 0}, DisplayPower::Off},
        {"monitor power on", kMonitorPowerOn, {1, 0, 0, 0}, DisplayPower::On},
        {"bytes past the value are not read as it", kMonitorPowerOn, {0, 0, 0, 0, 7, 7}, DisplayPower::Off},
        {"another setting", other, {0, 0, 0, 0}, DisplayPower::Unknown},
        {"too short for the value", kConsoleDisplayState, {0, 0, 0}, DisplayPower::Unknown},
        {"no data", kConsoleDisplayState, {}, DisplayPower::Unknown},
    };
    // An empty vector is passed as nullptr with size 0, so the no-data case also covers a null
    // pointer.
    for (const Case& c : cases)
        EXPECT_EQ(ReadDisplayPower(c.setting, c.data.empty() ? nullptr : c.data.data(), c.data.size()), c.expected)
            << c.what;
}

}  // namespace
}  // namespace vermix
