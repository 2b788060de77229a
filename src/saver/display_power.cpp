/*
 * Holds the two display power settings as in-memory GUID bytes, picks the one a Windows version
 * supports, and turns a broadcast's data into Off, On or Unknown.
 */
#include "saver/display_power.h"

#include <cstring>

namespace vermix {

// 6FE69556-704A-47A0-8F24-C28D936FDA47
const GuidBytes kConsoleDisplayState{0x56, 0x95, 0xe6, 0x6f, 0x4a, 0x70, 0xa0, 0x47,
                                     0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47};
// 02731015-4510-4526-99E6-E5A17EBD1AEA
const GuidBytes kMonitorPowerOn{0x15, 0x10, 0x73, 0x02, 0x10, 0x45, 0x26, 0x45,
                                0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea};

// Version 6.1 gives kMonitorPowerOn; 6.2 and 10.0 give kConsoleDisplayState; 5.1 gives null.
const GuidBytes* DisplaySettingFor(unsigned major, unsigned minor) {
    if (major > 6 || (major == 6 && minor >= 2)) return &kConsoleDisplayState;
    if (major == 6) return &kMonitorPowerOn;
    return nullptr;
}

DisplayPower ReadDisplayPower(const GuidBytes& setting, const std::uint8_t* data, std::size_t length) {
    if (setting != kConsoleDisplayState && setting != kMonitorPowerOn) return DisplayPower::Unknown;
    std::uint32_t value = 0;
    if (data == nullptr || length < sizeof value) return DisplayPower::Unknown;
    // memcpy reads the first four bytes in host order without needing the data to be aligned.
    std::memcpy(&value, data, sizeof value);
    return value == 0 ? DisplayPower::Off : DisplayPower::On;
}

}  // namespace vermix
